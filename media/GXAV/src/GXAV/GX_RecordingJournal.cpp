/*
 * Keeps a journal of recordings in progress so that interrupted ones can be repaired. begin()
 * creates one file per recording, holding the movie path and an exclusive flock for as long as the
 * entry object lives; finished() deletes that file. recoverInterrupted() scans the folder and
 * skips entries whose lock is still held. It repairs the movie each remaining entry names with
 * recoverMovie, deletes the entry and returns one result per entry handled. The lock, not the
 * file's presence, separates a live recording from an interrupted one.
 */
#include "GX_RecordingJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "GX_MovieFile.h"

namespace GX {

namespace {

constexpr char kEntrySuffix[] = ".recording";

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Loops over partial writes and retries on EINTR. Any other error, or a write of zero bytes, gives
// false.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads to the end of the file. A read error also ends with what was read so far, which may be
// empty and is then reported as "names no file".
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::unique_ptr<GX_JournalEntry> GX_JournalEntry::begin(const std::string& folder,
                                                        const std::string& moviePath) {
    ::mkdir(folder.c_str(), 0700);
    static std::atomic<int> counter{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string file = folder + "/" + std::to_string(::getpid()) + "-" +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()) +
                             "-" + std::to_string(++counter) + kEntrySuffix;
    // O_EXCL refuses an existing name, so two entries never share a file. On a clash, begin
    // returns null.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    // Locked before the path is in it: a recovery never reads an entry that is being written.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, moviePath) || ::fsync(fd) != 0) {
        ::unlink(file.c_str());
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<GX_JournalEntry>(new GX_JournalEntry(file, fd));
}

GX_JournalEntry::~GX_JournalEntry() {
    ::close(m_fd);
}

// The file goes but the descriptor and lock stay until destruction. An entry whose finished()
// never ran stays behind for recovery.
void GX_JournalEntry::finished() {
    ::unlink(m_file.c_str());
}

std::vector<GX_Recovered> recoverInterrupted(const std::string& folder) {
    std::vector<GX_Recovered> recovered;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return recovered;
    }
    std::vector<std::string> entries;
    // Names are collected first and handled after closedir, so unlinking entries does not disturb
    // the directory scan.
    while (const dirent* item = ::readdir(dir)) {
        if (endsWith(item->d_name, kEntrySuffix)) {
            entries.push_back(folder + "/" + item->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& entry : entries) {
        const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Held: its recording runs (or another start repairs it right now).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        GX_Recovered result;
        result.moviePath = readAll(fd);
        struct stat st {};
        // An empty problem means success, since recoverMovie returns "" when it worked.
        if (result.moviePath.empty()) {
            result.problem = "the journal entry " + entry + " names no file";
        } else if (::stat(result.moviePath.c_str(), &st) != 0) {
            result.problem = "the file is gone";
        } else {
            result.problem = recoverMovie(result.moviePath);
        }
        ::unlink(entry.c_str());
        ::close(fd);
        recovered.push_back(result);
    }
    return recovered;
}

}  // namespace GX
