#include "CpuTimes.h"

#include <QFile>
#include <QList>

std::optional<SystemCpuTimes> readSystemCpuTimes(const QString& statPath) {
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report size 0, so read line by line rather than by size.
    const QByteArray line = file.readLine(4096).simplified();
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 5 || fields[0] != "cpu")
        return std::nullopt;
    // user nice system idle iowait irq softirq steal (guest time is already part of user).
    quint64 value[8] = {};
    for (int i = 0; i < 8 && i + 1 < fields.size(); ++i) {
        bool ok = false;
        value[i] = fields[i + 1].toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    SystemCpuTimes times;
    times.idle = value[3] + value[4];
    times.kernel = value[2] + value[3] + value[4] + value[5] + value[6];
    times.user = value[0] + value[1] + value[7];
    return times;
}

double systemLoadBetween(const SystemCpuTimes& before, const SystemCpuTimes& after) {
    // Counters can step back (CPU hot-unplug); signed differences keep that a small negative.
    const double idle = double(qint64(after.idle - before.idle));
    const double total =
        double(qint64(after.kernel - before.kernel)) + double(qint64(after.user - before.user));
    if (total == 0)
        return 0;
    double load = (total - idle) / total * 100;
    if (load > 100)
        load = 100;
    if (load < 0)
        load = 1;
    return load;
}

std::optional<quint64> readProcessCpuTicks(const QString& processStatPath) {
    QFile file(processStatPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    // The command name in parentheses may itself hold spaces and parentheses: fields are
    // counted from the last ')'.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // fields[0] is the state (field 3); utime and stime are fields 14 and 15.
    if (fields.size() < 13)
        return std::nullopt;
    bool userOk = false, systemOk = false;
    const quint64 user = fields[11].toULongLong(&userOk);
    const quint64 system = fields[12].toULongLong(&systemOk);
    if (!userOk || !systemOk)
        return std::nullopt;
    return user + system;
}
