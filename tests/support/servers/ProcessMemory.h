#pragma once

#include <QFile>
#include <QList>

// Resident memory of this process in bytes (/proc/self/statm, second field, in pages); -1 when
// it cannot be read. For benchmarks and memory bounds of hostile downloads.
inline qint64 resident_bytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}
