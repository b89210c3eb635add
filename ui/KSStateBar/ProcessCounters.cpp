/*
 * Parses the "Name: value" lines of a /proc-style file into a map, and each reader picks its
 * fields from that map. The two C exports apply the readers to the calling process's own files.
 */
#include "ProcessCounters.h"

#include <QFile>
#include <QMap>
#include <optional>

namespace {

// "Name:   value [kB]" lines of a /proc file, as bytes when a unit is given.
std::optional<QMap<QByteArray, uint64_t>> readFields(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report a size of 0, so atEnd() is true before the first read: read it all.
    QMap<QByteArray, uint64_t> fields;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.simplified();
        const int colon = line.indexOf(':');
        // Skips lines without a colon and lines with an empty name (colon at 0).
        if (colon <= 0)
            continue;
        const QList<QByteArray> parts = line.mid(colon + 1).trimmed().split(' ');
        bool ok = false;
        uint64_t value = parts.value(0).toULongLong(&ok);
        // A line whose first token after the colon is not a number is ignored; value() gives an
        // empty array when there is no token.
        if (!ok)
            continue;
        if (parts.value(1) == "kB")
            value *= 1024;
        // For example, "VmRSS:   1234 kB" becomes key VmRSS with value 1,263,616; a repeated name
        // keeps its last value.
        fields.insert(line.left(colon), value);
    }
    return fields;
}

}  // namespace

int readMemoryUsage(const QString& statusPath, uint64_t* resident, uint64_t* committed) {
    const auto fields = readFields(statusPath);
    // All three fields are checked first, so nothing is written through the pointers on failure.
    if (!fields || !fields->contains("VmRSS") || !fields->contains("VmData") ||
        !fields->contains("VmStk"))
        return -1;
    if (resident)
        *resident = fields->value("VmRSS");
    if (committed)
        *committed = fields->value("VmData") + fields->value("VmStk");
    return 0;
}

int readIoBytes(const QString& ioPath, uint64_t* read, uint64_t* written) {
    const auto fields = readFields(ioPath);
    if (!fields || !fields->contains("rchar") || !fields->contains("wchar"))
        return -1;
    if (read)
        *read = fields->value("rchar");
    if (written)
        *written = fields->value("wchar");
    return 0;
}

int get_memory_usage(uint64_t* mem, uint64_t* vmem) {
    return readMemoryUsage(QStringLiteral("/proc/self/status"), mem, vmem);
}

int get_io_bytes(uint64_t* read, uint64_t* write) {
    return readIoBytes(QStringLiteral("/proc/self/io"), read, write);
}
