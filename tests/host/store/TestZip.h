#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes zip archives for the tests with QuaZIP, entry names exactly as given (no cleaning).
struct TestZipEntry {
    QString name;
    QByteArray data;
    bool symlink = false;  // a Unix symbolic-link entry whose target is `data`
};

bool write_test_zip(const QString& path, const QList<TestZipEntry>& entries);

// Sets the uncompressed size declared in the central directory of the first entry.
bool declare_size(const QString& path, quint32 size);

// Lists every file and folder below `folder`, relative, sorted; hidden ones included.
QStringList tree_of(const QString& folder);
