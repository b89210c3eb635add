/*
 * Opens a movie file under an exclusive lock, refusing pseudo file systems and anything that is
 * not a regular file, then gives FFmpeg an AVIO context whose write and seek callbacks go straight
 * to the descriptor. A background thread started by startSync periodically runs fdatasync on
 * written data and warns once when free space falls below a reserve. finish() flushes, stops that
 * thread, optionally truncates and syncs, keeping the first error seen; the destructor calls it
 * too. probe() runs the same open checks without leaving a new file behind.
 */
#include "GX_FileOutput.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace GX {

namespace {

// Size of the AVIO buffer that FFmpeg fills before it calls writePacket.
constexpr int kBufferBytes = 64 * 1024;

// For example, "a/b.mp4" gives "a", "/b.mp4" gives "/" and "b.mp4" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Pseudo file systems accept a create in places (or fail with a misleading errno); a movie
// never belongs there.
bool isVirtualFileSystem(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) {
        return false;  // open() reports the real cause
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

// Opens (creating exclusively unless overwrite) without emptying; *created tells whether the
// file is new. -1 with *cause on failure.
int openLocked(const std::string& path, bool overwrite, bool* created, int* cause) {
    *created = false;
    // Checked before any open, so no file is created on such a file system.
    if (isVirtualFileSystem(folderOf(path))) {
        *cause = kVirtualFileSystem;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader.
    const int common = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // The exclusive create comes first so that *created is exact; an existing file is opened
    // without truncation, and the caller empties it only after the lock below is held.
    int fd = ::open(path.c_str(), common | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
        *created = true;
    } else if (errno == EEXIST && overwrite) {
        fd = ::open(path.c_str(), common);
    }
    if (fd < 0) {
        *cause = errno == EISDIR ? kNotRegularFile : errno;
        struct stat existing {};
        // Without overwrite, a folder or device of that name is reported as not a regular file
        // instead of as "exists already".
        if (*cause == EEXIST && ::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
            *cause = kNotRegularFile;  // a folder (or device) of that name, not a file to keep
        }
        return -1;
    }
    struct stat st {};
    // The check runs on the object actually opened, which O_NONBLOCK lets include a FIFO or a
    // device.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *cause = kNotRegularFile;
        ::close(fd);
        return -1;
    }
    // A second recording to the same path fails at once with kTargetLocked instead of waiting; the
    // lock lasts as long as the descriptor stays open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *cause = errno == EWOULDBLOCK ? kTargetLocked : errno;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

// The library's own codes return their text alone; errno values get the system's strerror text
// appended in parentheses.
std::string fileErrorText(int cause) {
    std::string what;
    switch (cause) {
        case ENOSPC:
        case EDQUOT:
            what = "no space left on the disk";
            break;
        case kLowSpace:
            return "the disk is almost full (free space fell below the reserve)";
        case EACCES:
        case EPERM:
            what = "no permission to write there";
            break;
        case EROFS:
            what = "the disk is read-only";
            break;
        case EISDIR:
        case kNotRegularFile:
            return "not a regular file (a folder, device or pipe has that name)";
        case ENAMETOOLONG:
            what = "path too long";
            break;
        case EEXIST:
            what = "the file exists already";
            break;
        case ENOENT:
        case ENOTDIR:
            what = "the folder does not exist";
            break;
        case kTargetLocked:
            return "another recording is writing this file";
        case kVirtualFileSystem:
            return "not a disk (a system pseudo file system such as /proc)";
        case EIO:
            what = "the disk reported an input/output error";
            break;
        default:
            what = "the file could not be written";
            break;
    }
    return what + " (" + std::strerror(cause) + ")";
}

std::unique_ptr<GX_FileOutput> GX_FileOutput::open(const std::string& path, bool overwrite,
                                                   int* cause) {
    bool created = false;
    const int fd = openLocked(path, overwrite, &created, cause);
    if (fd < 0) {
        return nullptr;
    }
    // An existing file is emptied only now, while this recording holds its lock.
    if (!created && ::ftruncate(fd, 0) != 0) {
        *cause = errno;
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<GX_FileOutput> output(new GX_FileOutput(path, fd));
    output->m_created = created;
    // On success the context owns the buffer and the destructor frees it; if the allocation fails,
    // the buffer is freed here. Write flag 1 and no read callback: output only, and opaque routes
    // the callbacks to this object.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    output->m_avio = buffer ? avio_alloc_context(buffer, kBufferBytes, 1, output.get(), nullptr,
                                                 &GX_FileOutput::writePacket,
                                                 &GX_FileOutput::seek)
                            : nullptr;
    if (output->m_avio == nullptr) {
        av_free(buffer);
        *cause = ENOMEM;
        return nullptr;
    }
    return output;
}

int GX_FileOutput::probe(const std::string& path, bool overwrite) {
    bool created = false;
    int cause = 0;
    const int fd = openLocked(path, overwrite, &created, &cause);
    if (fd < 0) {
        return cause;
    }
    // Only a file this probe created is removed; an existing one is left untouched and is not
    // truncated.
    if (created) {
        ::unlink(path.c_str());
    }
    ::close(fd);
    return 0;
}

GX_FileOutput::GX_FileOutput(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}

GX_FileOutput::~GX_FileOutput() {
    finish();
    if (m_avio != nullptr) {
        // The buffer is freed through m_avio because AVIO may have replaced the one passed in.
        av_freep(&m_avio->buffer);
        avio_context_free(&m_avio);
    }
    ::close(m_fd);  // also drops the lock
}

// Repeats partial writes until size bytes are written and retries EINTR. The first error is kept
// by compare-and-swap, so later failures cannot overwrite it. m_dirty tells the sync thread there
// is data to sync.
int GX_FileOutput::writePacket(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<GX_FileOutput*>(opaque);
    if (self->m_writeError != 0) {
        return AVERROR(EIO);  // nothing more after a failure: the file would get a hole
    }
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(self->m_fd, buf + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int expected = 0;
            self->m_writeError.compare_exchange_strong(expected, errno);
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    self->m_dirty = true;
    return size;
}

int64_t GX_FileOutput::seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<GX_FileOutput*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(self->m_fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    // lseek does not know AVSEEK_FORCE, so it is masked off.
    const off_t at = ::lseek(self->m_fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

void GX_FileOutput::startSync(int64_t reserveBytes, LowSpace lowSpace) {
    // A second call does nothing while the thread runs.
    if (m_syncThread.joinable()) {
        return;
    }
    m_syncThread = std::thread([this, reserveBytes, lowSpace = std::move(lowSpace)] {
        syncLoop(reserveBytes, lowSpace);
    });
}

void GX_FileOutput::syncLoop(int64_t reserveBytes, LowSpace lowSpace) {
    bool warned = false;
    std::unique_lock<std::mutex> lock(m_syncMutex);
    // The thread wakes every kSyncIntervalMs. wait_for returns true once m_stopSync is set, which
    // ends the loop; the mutex is released during syncing so stopSync is never blocked by a slow
    // disk.
    while (!m_syncWake.wait_for(lock, std::chrono::milliseconds(kSyncIntervalMs),
                                [this] { return m_stopSync; })) {
        lock.unlock();
        // A kill or a lost display leaves what the kernel holds; a power cut only what is synced.
        if (m_dirty.exchange(false)) {
            ::fdatasync(m_fd);
        }
        struct statvfs fs {};
        if (!warned && reserveBytes > 0 && lowSpace && ::fstatvfs(m_fd, &fs) == 0) {
            // For example, 1000 free blocks of 4096 bytes give 4,096,000 bytes; with a reserve of
            // 5,000,000 the callback fires, and it fires only once.
            const int64_t freeBytes = int64_t(fs.f_bavail) * int64_t(fs.f_frsize);
            if (freeBytes < reserveBytes) {
                warned = true;
                lowSpace(freeBytes);
            }
        }
        lock.lock();
    }
}

void GX_FileOutput::stopSync() {
    {
        // The flag is set under the mutex so the predicate check cannot miss it between waits.
        std::lock_guard<std::mutex> guard(m_syncMutex);
        m_stopSync = true;
    }
    m_syncWake.notify_all();
    if (m_syncThread.joinable()) {
        m_syncThread.join();
    }
}

int GX_FileOutput::finish(int64_t keepBytes) {
    // Repeat calls only return the stored error.
    if (m_finished) {
        return m_writeError;
    }
    m_finished = true;
    if (m_avio != nullptr && m_writeError == 0) {
        avio_flush(m_avio);
    }
    // The sync thread is stopped before the truncate and the final sync, so it does not sync
    // concurrently with them.
    stopSync();
    // A negative keepBytes keeps the file length as it is.
    if (keepBytes >= 0 && ::ftruncate(m_fd, keepBytes) != 0 && m_writeError == 0) {
        m_writeError = errno;
    }
    if (::fdatasync(m_fd) != 0 && m_writeError == 0) {
        m_writeError = errno;  // a deferred write error (NFS, a full thin volume) shows here
    }
    return m_writeError;
}

}  // namespace GX
