/*
 * Walks /proc to name running processes, to tell whether a given executable runs and to read this
 * process's own effective capabilities. Only entries whose names are all digits are treated as
 * processes. processMap names each by the file name of its exe link and falls back to
 * /proc/<pid>/comm. isExeRunning compares the device and inode of each exe link's target with
 * those of the file at path.
 */
#include "ProcessInfo.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace ProcessInfo {
namespace {

// The bit number of CAP_SYS_PTRACE in the capability masks that /proc shows.
constexpr int kCapSysPtrace = 19;

bool isPid(const char* text) {
    // An empty name is no pid; "." and ".." fail on their first character.
    if (*text == '\0') {
        return false;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            return false;
        }
    }
    return true;
}

std::string procPath(const char* pid, const char* leaf) {
    return std::string("/proc/") + pid + "/" + leaf;
}

// The executable's file name, or empty when the link cannot be read (kernel threads, a process
// that has just ended, another user's process without the right to look).
std::string exeFileName(const char* pid) {
    char target[4096];
    // readlink writes no NUL, so the string is built from the length it returns.
    const ssize_t len = ::readlink(procPath(pid, "exe").c_str(), target, sizeof(target) - 1);
    if (len <= 0) {
        return std::string();
    }
    std::string path(target, static_cast<size_t>(len));
    static const std::string kDeleted = " (deleted)";
    // The kernel appends " (deleted)" to the target of an executable removed or replaced since it
    // started; e.g. "/opt/app/run (deleted)" gives "run".
    if (path.size() > kDeleted.size() &&
        path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
        path.resize(path.size() - kDeleted.size());
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string commandName(const char* pid) {
    QFile comm(QString::fromLatin1(procPath(pid, "comm").c_str()));
    if (!comm.open(QIODevice::ReadOnly)) {
        return std::string();
    }
    // comm ends with a newline, which trimmed removes.
    return comm.readAll().trimmed().toStdString();
}

}  // namespace

std::map<int, std::string> processMap() {
    std::map<int, std::string> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        std::fputs("opendir(/proc)调用失败!\n", stdout);
        std::fflush(stdout);
        return processes;
    }
    while (const dirent* entry = ::readdir(proc)) {
        if (!isPid(entry->d_name)) {
            continue;
        }
        std::string name = exeFileName(entry->d_name);
        if (name.empty()) {
            name = commandName(entry->d_name);
        }
        // Empty here means the process ended while the list was read.
        if (!name.empty()) {
            // The name holds only digits, so atoi yields the pid.
            processes[std::atoi(entry->d_name)] = name;
        }
    }
    ::closedir(proc);
    return processes;
}

bool isExeRunning(const char* path) {
    if (path == nullptr) {
        return false;
    }
    struct stat file {};
    // The path is resolved once here; stat follows links, so device and inode name the real file.
    if (::stat(path, &file) != 0) {
        std::fprintf(stderr, "exe file not exist: %s\n", path);
        return false;
    }
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool running = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (!isPid(entry->d_name)) {
            continue;
        }
        struct stat exe {};
        // stat follows the exe link to the very file the process runs.
        if (::stat(procPath(entry->d_name, "exe").c_str(), &exe) == 0 &&
            exe.st_dev == file.st_dev && exe.st_ino == file.st_ino) {
            running = true;
            break;
        }
    }
    ::closedir(proc);
    return running;
}

bool canDebugOtherProcesses() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray prefix("CapEff:");
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith(prefix)) {
            bool ok = false;
            // CapEff is printed in hex; e.g. 0000000000080000 has bit 19 set and counts as
            // allowed.
            const qulonglong caps = line.mid(prefix.size()).trimmed().toULongLong(&ok, 16);
            return ok && ((caps >> kCapSysPtrace) & 1ULL) != 0;
        }
    }
    return false;
}

}  // namespace ProcessInfo
