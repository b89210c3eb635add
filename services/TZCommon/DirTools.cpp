#include "DirTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QList>
#include <QSet>
#include <QStringList>

namespace DirTools {
namespace {

bool ensureFolder(const QString& path) {
    if (QFileInfo(path).isDir()) {
        return true;
    }
    // Another thread or process may have made it between the check and mkdir.
    return QDir().mkdir(path) || QFileInfo(path).isDir();
}

// Entries removed or recursed into by deleteDir: everything except "." and "..", including
// hidden entries and broken links (which Qt files under System).
QFileInfoList allEntries(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
}

// A link is copied as a new link to the same target, never as the target's content.
bool copyLink(const QFileInfo& link, const QString& destination) {
    return QFile::link(link.symLinkTarget(), destination);
}

bool isInsideOrSame(const QString& candidate, const QString& folder) {
    const QString inner = QFileInfo(candidate).absoluteFilePath();
    const QString outer = QFileInfo(folder).absoluteFilePath();
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

}  // namespace

bool makeDirs(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    QString current = parts.first();
    // A relative path's first folder is made too; an absolute path starts at the root ("").
    if (!current.isEmpty() && !ensureFolder(current)) {
        return false;
    }
    for (int i = 1; i < parts.size(); ++i) {
        if (parts.at(i).isEmpty()) {
            continue;
        }
        current += QLatin1Char('/') + parts.at(i);
        if (!ensureFolder(current)) {
            return false;
        }
    }
    return true;
}

bool deleteDir(const QString& path) {
    const QFileInfo self(path);
    if (self.isSymLink()) {
        // A link to a folder is not the folder: drop the link only.
        return QFile::remove(path);
    }
    if (!self.exists()) {
        return true;
    }
    // Removing entries needs write and search permission on the folder itself.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner |
                                    QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    bool allRemoved = true;
    for (const QFileInfo& entry : allEntries(path)) {
        const QString entryPath = entry.absoluteFilePath();
        if (entry.isSymLink()) {
            // chmod would follow the link and change its target, so links are only unlinked.
            allRemoved = QFile::remove(entryPath) && allRemoved;
        } else if (entry.isDir()) {
            allRemoved = deleteDir(entryPath) && allRemoved;
        } else {
            QFile::setPermissions(entryPath, entry.permissions() | QFileDevice::WriteOwner);
            allRemoved = QFile::remove(entryPath) && allRemoved;
        }
    }
    return QDir().rmdir(path) && allRemoved;
}

bool removeDir(const QString& path) {
    if (!QFileInfo(path).isDir()) {
        return false;
    }
    const QDir::Filters filter =
        QDir::AllEntries | QDir::Hidden | QDir::Readable | QDir::Writable | QDir::NoDotAndDotDot;
    QFileInfoList pending;
    QSet<QString> pendingPaths;
    QSet<QString> seen;
    auto enqueue = [&](const QFileInfo& entry) {
        const QString entryPath = entry.absoluteFilePath();
        if (seen.contains(entryPath)) {
            return false;
        }
        seen.insert(entryPath);
        pendingPaths.insert(entryPath);
        pending.append(entry);
        return true;
    };
    auto drop = [&](int index) { pendingPaths.remove(pending.takeAt(index).absoluteFilePath()); };
    for (const QFileInfo& entry : QDir(path).entryInfoList(filter)) {
        enqueue(entry);
    }
    // Passes from the last entry to the first repeat until nothing is pending. Every path is
    // queued at most once, so an entry that cannot be removed ends the work on its folder
    // instead of looping for ever.
    while (!pending.isEmpty()) {
        for (int i = pending.size() - 1; i >= 0; --i) {
            const QFileInfo entry = pending.at(i);
            const QString entryPath = entry.absoluteFilePath();
            if (entry.isSymLink() || !entry.isDir()) {
                QFile::remove(entryPath);
                drop(i);
                continue;
            }
            const QFileInfoList children = QDir(entryPath).entryInfoList(filter);
            if (children.isEmpty()) {
                QDir().rmdir(entryPath);
                drop(i);
                continue;
            }
            bool waiting = false;
            for (const QFileInfo& child : children) {
                waiting =
                    enqueue(child) || pendingPaths.contains(child.absoluteFilePath()) || waiting;
            }
            if (!waiting) {
                // Its remaining entries were tried already and could not be removed.
                drop(i);
            }
        }
    }
    return true;
}

bool moveDir(const QString& from, const QString& to, bool move) {
    if (!QFileInfo(from).isDir()) {
        return false;
    }
    // Copying a folder into itself would never end.
    if (isInsideOrSame(to, from)) {
        return false;
    }
    if (!QFileInfo(to).isDir() && !QDir().mkpath(to)) {
        return false;
    }
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString source = entry.absoluteFilePath();
        const QString destination = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!moveDir(source, destination, move)) {
                return false;
            }
            continue;
        }
        if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink()) {
            if (!QFile::remove(destination)) {
                return false;
            }
        }
        bool done = false;
        if (move) {
            done = QFile::rename(source, destination);
        } else if (entry.isSymLink()) {
            done = copyLink(entry, destination);
        } else {
            done = QFile::copy(source, destination);
        }
        if (!done) {
            return false;
        }
    }
    return true;
}

}  // namespace DirTools
