#pragma once

// A movie file written through a descriptor of its own, as the output context's custom I/O:
// - opened so that two recordings never write one file: created exclusively, or, when replacing
//   is allowed, locked (flock) before it is emptied; a target that is no regular file is refused;
// - what was written reaches the disk at least once a second (fdatasync on a thread of its own,
//   never on the encode or writer thread), and the file system's free space is looked at as
//   often;
// - a failed write keeps its errno, so a message can name the real cause.
// Thread contract: avio() and its callbacks on one thread at a time (the writer thread, later the
// thread that finishes the recording); the sync thread only syncs and measures the descriptor;
// writeError() from any thread; close() and the destructor on the finishing thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <libavformat/avio.h>
}

namespace GX {

// Causes beyond errno that a file target can fail with (errno values stay below 4096).
constexpr int kNotRegularFile = 4001;  // a folder, a device, a pipe ...
constexpr int kTargetLocked = 4002;    // another recording writes this file
constexpr int kLowSpace = 4003;        // the file system's free space fell below the reserve
constexpr int kVirtualFileSystem = 4004;  // /proc, /sys: no place for a movie

// The cause as the recording's messages name it ("no space left on the disk", "no permission",
// "not a regular file", "path too long", ...), followed by the system's own text for errno.
std::string fileErrorText(int cause);

class GX_FileOutput {
public:
    static constexpr int kSyncIntervalMs = 1000;
    using LowSpace = std::function<void(int64_t freeBytes)>;

    // Opens path for writing; null on failure with *cause set (errno or one of the codes above).
    // Without overwrite an existing file is refused (EEXIST).
    static std::unique_ptr<GX_FileOutput> open(const std::string& path, bool overwrite,
                                               int* cause);
    // Checks, without leaving anything behind, whether open() would succeed; 0 or the cause.
    static int probe(const std::string& path, bool overwrite);
    ~GX_FileOutput();

    GX_FileOutput(const GX_FileOutput&) = delete;
    GX_FileOutput& operator=(const GX_FileOutput&) = delete;

    // The context to hand to the output's format context (flag AVFMT_FLAG_CUSTOM_IO).
    AVIOContext* avio() const { return m_avio; }
    const std::string& path() const { return m_path; }
    int fd() const { return m_fd; }
    // True when open() made the file (it did not exist before).
    bool created() const { return m_created; }

    // Starts the sync thread. lowSpace is called once, on that thread, when the file system holds
    // less than reserveBytes (0: not watched).
    void startSync(int64_t reserveBytes, LowSpace lowSpace);
    // errno (or kLowSpace) of the first failed write; 0 while all went well.
    int writeError() const { return m_writeError.load(); }
    // Flushes the context, ends the sync thread and syncs once more; the descriptor and its lock
    // stay until destruction. keepBytes >= 0 cuts the file to that length first (a failed write
    // leaves a piece that no reader can use). 0 or the cause of a failure.
    int finish(int64_t keepBytes = -1);

private:
    GX_FileOutput(std::string path, int fd);
    static int writePacket(void* opaque, uint8_t* buf, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    void syncLoop(int64_t reserveBytes, LowSpace lowSpace);
    void stopSync();

    std::string m_path;
    int m_fd;
    AVIOContext* m_avio = nullptr;
    std::atomic<int> m_writeError{0};
    std::atomic<bool> m_dirty{false};
    bool m_finished = false;
    bool m_created = false;

    std::mutex m_syncMutex;  // guards m_stopSync
    std::condition_variable m_syncWake;
    bool m_stopSync = false;
    std::thread m_syncThread;
};

}  // namespace GX
