/*
 * Decides where the control socket lives, prepares its folder before the server listens, reads a
 * peer's user id from a connected socket, and inspects the single-instance lock without taking it.
 * folder and instanceRunning both go through runtimeFolder, so each prefers $XDG_RUNTIME_DIR when
 * it names an existing directory. Client and server both call path, so they agree on the socket's
 * location.
 */
#include "RemoteControlSocket.h"

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <cstring>

namespace RemoteControlSocket {

namespace {

constexpr const char* kAppName = "Kestrova";
constexpr const char* kSocketName = "control";

// An unset variable, or one that names no directory, yields an empty string, which sends callers
// to their fallback.
QString runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QString();
}

}  // namespace

QString folder() {
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QString::fromLatin1(kAppName));
    // The uid in the name keeps each user's folder apart inside the shared temp folder.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kestrova-%1").arg(::getuid()));
}

QString path() {
    return QDir(folder()).filePath(QString::fromLatin1(kSocketName));
}

bool prepareFolder(QString* error) {
    const QByteArray name = QFile::encodeName(folder());
    // On EEXIST the code falls through to the checks below, which judge the existing entry.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(folder(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link at this path fails the S_ISDIR test and is
    // refused.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(folder());
        return false;
    }
    if (info.st_uid != ::getuid()) {
        *error = QStringLiteral("%1 belongs to another user (uid %2)").arg(folder()).arg(info.st_uid);
        return false;
    }
    // The mask keeps the setuid, setgid and sticky bits, so 0755 or 01700 is changed to 0700 while
    // an exact 0700 is left alone.
    if ((info.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot make %1 private: %2")
                     .arg(folder(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

long long peerUid(int descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // Returns -1 for a negative descriptor, a failed getsockopt, or a result of unexpected size.
    if (descriptor < 0 ||
        ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return -1;
    return credentials.uid;
}

bool instanceRunning(long long* pid) {
    // The same place the program takes its lock: the runtime folder, else the data folder.
    QString lockFolder = runtimeFolder();
    if (lockFolder.isEmpty())
        lockFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                         .filePath(QString::fromLatin1(kAppName));
    const QLockFile lock(QDir(lockFolder).filePath(QString::fromLatin1(kAppName) + ".lock"));
    qint64 holder = 0;
    QString host, application;
    // Unreadable lock info, or a pid that is zero or negative, counts as no running instance.
    if (!lock.getLockInfo(&holder, &host, &application) || holder <= 0)
        return false;
    // EPERM: alive, only another user's.
    if (::kill(static_cast<pid_t>(holder), 0) != 0 && errno != EPERM)
        return false;
    *pid = holder;
    return true;
}

}  // namespace RemoteControlSocket
