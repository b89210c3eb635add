#include "ZipExtract.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

struct Entry {
    QString name;     // as stored, cut at a zero character
    QString path;     // checked relative path, "/" separated, no trailing "/"
    bool isDir = false;
    qint64 size = 0;  // declared uncompressed size
};

// The stored name with "\" read as a separator (archives made on Windows use it); an empty
// result means the name is refused.
QString checked_path(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return {};
    // "C:..." would be absolute where drive letters exist; no plug-in needs such a name.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return {};
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

bool fail(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return false;
}

// Reads and checks the whole table of contents; nothing is written here.
bool read_entries(QuaZip& zip, QList<Entry>* entries, QString* why) {
    const QList<QuaZipFileInfo64> infos = zip.getFileInfoList64();
    if (zip.getZipError() != UNZ_OK)
        return fail(why, QStringLiteral("unreadable table of contents"));
    if (infos.isEmpty())
        return fail(why, QStringLiteral("empty archive"));
    if (infos.size() > ZipLimits::kMaxEntries)
        return fail(why, QStringLiteral("too many entries: %1").arg(infos.size()));
    qint64 total = 0;
    for (const QuaZipFileInfo64& info : infos) {
        Entry entry;
        entry.name = info.name.left(info.name.indexOf(QChar(0)));
        if (info.isSymbolicLink())
            return fail(why, QStringLiteral("symbolic link entry: ") + entry.name);
        entry.path = checked_path(entry.name);
        if (entry.path.isEmpty())
            return fail(why, QStringLiteral("entry outside the folder: ") + entry.name);
        entry.isDir = entry.name.endsWith(QLatin1Char('/')) ||
                      entry.name.endsWith(QLatin1Char('\\'));
        entry.size = static_cast<qint64>(qMin<quint64>(info.uncompressedSize, 1ULL << 62));
        total += entry.size;
        if (total > ZipLimits::kMaxTotalBytes)
            return fail(why, QStringLiteral("archive too large when unpacked"));
        entries->append(entry);
    }
    return true;
}

// Copies one entry into `target`, never more than its declared size; the checksum is verified
// when the entry is closed.
bool write_entry(QuaZip& zip, const Entry& entry, const QString& target, QString* why) {
    if (!zip.setCurrentFile(entry.name, QuaZip::csSensitive))
        return fail(why, QStringLiteral("cannot find entry: ") + entry.name);
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly))
        return fail(why, QStringLiteral("cannot open entry: ") + entry.name);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return fail(why, QStringLiteral("cannot make folder for: ") + entry.path);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(why, QStringLiteral("cannot write: ") + entry.path);
    qint64 written = 0;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            return fail(why, QStringLiteral("damaged entry: ") + entry.name);
        if (got == 0)
            break;
        written += got;
        if (written > entry.size)
            return fail(why, QStringLiteral("entry larger than declared: ") + entry.name);
        if (out.write(buffer, got) != got)
            return fail(why, QStringLiteral("cannot write: ") + entry.path);
    }
    in.close();
    if (in.getZipError() != UNZ_OK || written != entry.size)
        return fail(why, QStringLiteral("damaged entry: ") + entry.name);
    if (!out.commit())
        return fail(why, QStringLiteral("cannot write: ") + entry.path);
    return true;
}

bool remove_path(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    if (info.isDir())
        return QDir(path).removeRecursively();
    return true;  // nothing there
}

// Moves the staged top-level items into `folder`; an installed folder gets its "_update" twin.
bool move_into_place(const QString& staging, const QString& folder, QString* why) {
    const QFileInfoList items =
        QDir(staging).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        QString target = folder + QLatin1Char('/') + item.fileName();
        if (item.isDir() && QFileInfo::exists(target) &&
            !item.fileName().endsWith(QLatin1String("_update")))
            target += QStringLiteral("_update");
        if (!remove_path(target) || !QDir().rename(item.absoluteFilePath(), target))
            return fail(why, QStringLiteral("cannot move into place: ") + target);
    }
    return true;
}

// The one top-level folder all entries share, checked against the wanted name; empty on refusal.
QString plugin_folder_of(const QList<Entry>& entries, const QString& wanted, QString* why) {
    QString top;
    for (const Entry& entry : entries) {
        const int slash = entry.path.indexOf(QLatin1Char('/'));
        if (slash < 0 && !entry.isDir) {
            fail(why, QStringLiteral("foreign top-level entry: file ") + entry.name);
            return {};
        }
        const QString first = slash < 0 ? entry.path : entry.path.left(slash);
        if (!top.isEmpty() && first != top) {
            fail(why, QStringLiteral("foreign top-level entry: ") + first + QStringLiteral(" beside ") + top);
            return {};
        }
        top = first;
    }
    if (!wanted.isEmpty() && top != wanted) {
        fail(why, QStringLiteral("foreign top-level entry: ") + top +
                      QStringLiteral(" (the plug-in's folder is ") + wanted + QLatin1Char(')'));
        return {};
    }
    if (top.endsWith(QLatin1String("_update"), Qt::CaseInsensitive) || top.startsWith(QLatin1Char('.'))) {
        fail(why, QStringLiteral("foreign top-level entry: ") + top);
        return {};
    }
    return top;
}

}  // namespace

bool extractZip(const QString& archive, const QString& folder, QString* why,
                const QString& pluginFolder, QString* installedFolder) {
    QuaZip zip(archive);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip))
        return fail(why, QStringLiteral("not a readable zip archive"));
    QList<Entry> entries;
    if (!read_entries(zip, &entries, why))
        return false;
    const QString top = plugin_folder_of(entries, pluginFolder, why);
    if (top.isEmpty())
        return false;

    if (!QDir().mkpath(folder))
        return fail(why, QStringLiteral("cannot make the plug-in folder"));
    // Inside the target folder, so the final moves are renames on one file system; hidden, so
    // the plug-in manager never loads from it. Removed with everything in it on every return.
    QTemporaryDir staging(folder + QStringLiteral("/.unpacking-XXXXXX"));
    if (!staging.isValid())
        return fail(why, QStringLiteral("cannot make a staging folder"));

    int files = 0;
    for (const Entry& entry : std::as_const(entries)) {
        const QString target = staging.path() + QLatin1Char('/') + entry.path;
        if (entry.isDir) {
            if (!QDir().mkpath(target))
                return fail(why, QStringLiteral("cannot make folder: ") + entry.path);
            continue;
        }
        if (!write_entry(zip, entry, target, why))
            return false;
        ++files;
    }
    if (files == 0)
        return fail(why, QStringLiteral("no file in the archive"));
    if (!move_into_place(staging.path(), folder, why))
        return false;
    if (installedFolder)
        *installedFolder = top;
    return true;
}
