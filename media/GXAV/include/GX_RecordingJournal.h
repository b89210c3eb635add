#pragma once

// A small journal of the recordings that are being written, one entry file per recording in a
// folder of the data folder. A recording whose process ended without finishing it (a kill, a
// power cut, a crash) leaves its entry behind; the next start finds it and repairs the movie.
// An entry is locked (flock) by the process that writes the movie, so a live recording of another
// instance is never taken for an interrupted one, whatever its process number.
// Thread contract: an entry object on one thread at a time; the functions on any thread.

#include <memory>
#include <string>
#include <vector>

namespace GX {

class GX_JournalEntry {
public:
    // Writes (and syncs) the entry for moviePath into folder, made if missing; null when it
    // cannot be written (the recording goes on without one).
    static std::unique_ptr<GX_JournalEntry> begin(const std::string& folder,
                                                  const std::string& moviePath);
    // Drops the lock without removing the entry, as a crash would (for tests).
    ~GX_JournalEntry();
    // The movie was finished: the entry goes.
    void finished();

    GX_JournalEntry(const GX_JournalEntry&) = delete;
    GX_JournalEntry& operator=(const GX_JournalEntry&) = delete;

private:
    GX_JournalEntry(std::string file, int fd) : m_file(std::move(file)), m_fd(fd) {}
    std::string m_file;
    int m_fd;
};

struct GX_Recovered {
    std::string moviePath;
    std::string problem;  // empty: the movie is an ordinary file again
};

// Repairs the movie of every entry in folder that no live process holds, and removes the entry.
std::vector<GX_Recovered> recoverInterrupted(const std::string& folder);

}  // namespace GX
