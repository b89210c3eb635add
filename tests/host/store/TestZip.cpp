/*
 * Builds the zip archives the extraction tests feed in and inspects what extraction leaves behind.
 * write_test_zip stores each entry under exactly the given name, with Unix mode bits in its
 * external attributes. declare_size patches an already written archive so that it misstates one
 * entry's size. tree_of lists a folder's full contents for comparison.
 */
#include "TestZip.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>

bool write_test_zip(const QString& path, const QList<TestZipEntry>& entries) {
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const TestZipEntry& entry : entries) {
        QuaZipNewInfo info(entry.name);
        // The Unix mode goes in the upper 16 bits: 0120777 marks a symbolic link, 0100644 a
        // regular file readable by all.
        info.externalAttr = (entry.symlink ? 0120777u : 0100644u) << 16;
        QuaZipFile out(&zip);
        if (!out.open(QIODevice::WriteOnly, info))
            return false;
        out.write(entry.data);
        out.close();
        // The first entry that fails stops the write, which may leave a partial archive on disk.
        if (out.getZipError() != UNZ_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

bool declare_size(const QString& path, quint32 size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // This finds the first central directory header only; the local header before the data keeps
    // the true size.
    const int header = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    if (header < 0)
        return false;
    // Central directory header: the uncompressed size sits 24 bytes in.
    qToLittleEndian<quint32>(size, bytes.data() + header + 24);
    // The patched bytes are the same length as the file, so writing them back over it needs no
    // truncation.
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

QStringList tree_of(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // Sorting makes comparisons independent of the iterator's order.
    found.sort();
    return found;
}
