/*
 * Measures how much of an interrupted MP4 or FLV recording is whole, cuts the file to that length
 * and remuxes it with FFmpeg into a new file of the same container that takes the original's
 * place; it also reports a movie's length. usableLength scans boxes or tags with pread and returns
 * the end of the last complete unit. recoverMovie truncates to that end and then calls
 * rewriteInPlace. rewriteInPlace checks free space, has copyPackets write every packet into a
 * temporary file beside the original, renames it over the original and syncs the folder.
 * makeOrdinaryMovie runs the same rewrite for MP4 only.
 */
#include "GX_MovieFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <strings.h>

#include "GX_FFmpegPtr.h"
#include "GX_FileOutput.h"

namespace GX {

namespace {

// avformat_close_input takes the pointer's address and works on a local copy, so every early
// return below closes the input exactly once through the unique_ptr.
struct InputContextDeleter {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;

// Room kept free beyond the copy itself while an index is rewritten.
constexpr long long kCopyMarginBytes = 1 << 20;

// Examples: "a/b.mp4" gives "a", "b.mp4" gives "." and "/b.mp4" gives "/", so the result can
// always be opened as a folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Bytes 00 00 01 00 give 256; MP4 box sizes and the FLV header length are stored this way.
uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A short read, such as past the end of the file, counts as failure, and that ends both scanners.
bool readAt(int fd, long long at, unsigned char* out, size_t n) {
    return ::pread(fd, out, n, at) == static_cast<ssize_t>(n);
}

// ftyp, moov, then moof + mdat pairs: a moof without its whole mdat is of no use.
long long usableMp4(int fd, long long size) {
    long long at = 0;
    long long usable = 0;
    // Each top-level box starts with a 4-byte size and a 4-byte type. usable moves to the end of
    // every complete box except a moof, so a moof only counts once the next complete box has ended
    // after it. Example: ftyp 24, moov 1000, moof 200, then an mdat cut short gives 1024.
    while (at + 8 <= size) {
        unsigned char head[16];
        if (!readAt(fd, at, head, 8)) {
            break;
        }
        long long boxSize = bigEndian32(head);
        // Size 1 means a 64-bit size follows in bytes 8 to 15.
        if (boxSize == 1) {
            if (!readAt(fd, at, head, 16)) {
                break;
            }
            boxSize = (static_cast<long long>(bigEndian32(head + 8)) << 32) | bigEndian32(head + 12);
        }
        if (boxSize < 8 || at + boxSize > size) {
            break;  // cut off (or 0: "to the end of the file", which a fragment never uses)
        }
        at += boxSize;
        if (std::memcmp(head + 4, "moof", 4) != 0) {
            usable = at;
        }
    }
    return usable;
}

// "FLV" header, then tags of 11 header bytes, their data and a 4-byte back pointer.
long long usableFlv(int fd, long long size) {
    unsigned char head[11];
    // Returns -1 for a file without the FLV signature, so recoverMovie reports it as unreadable.
    if (!readAt(fd, 0, head, 9) || std::memcmp(head, "FLV", 3) != 0) {
        return -1;
    }
    // Bytes 5 to 8 hold the header length; with 9, the first tag starts at 13.
    long long at = bigEndian32(head + 5) + 4;  // header, then the first back pointer
    // A file shorter than its own header is usable only up to its size.
    long long usable = std::min(at, size);
    while (at + 11 <= size && readAt(fd, at, head, 11)) {
        // The tag's data size is 24 bits in bytes 1 to 3. Example: 00 01 00 is 256, so the tag
        // ends 271 bytes after at.
        const long long dataSize = (static_cast<long long>(head[1]) << 16) | (head[2] << 8) | head[3];
        const long long end = at + 11 + dataSize + 4;
        if (end > size) {
            break;
        }
        at = usable = end;
    }
    return usable;
}

// The comparison ignores case, so "clip.MP4" matches ".mp4".
bool hasSuffix(const std::string& path, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, suffix) == 0;
}

// The temporary file sits in the same folder, so the later rename stays on one filesystem. The pid
// and the counter keep names apart between processes and between calls.
std::string tempBeside(const std::string& path, const char* extension) {
    static std::atomic<int> counter{0};
    return folderOf(path) + "/.kestrova-finishing-" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter) + extension;
}

InputContextPtr openInput(const std::string& path, std::string* why) {
    AVFormatContext* raw = nullptr;
    // "file:" so that a name with a colon is never read as another protocol.
    int err = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, nullptr);
    // The context is owned at once, so the failure return after avformat_find_stream_info frees
    // it.
    InputContextPtr in(raw);
    if (err >= 0) {
        // The probe fills codecpar for every stream, and copyPackets copies those parameters.
        err = avformat_find_stream_info(in.get(), nullptr);
    }
    if (err < 0) {
        *why = "cannot read " + path + ": " + avErrorText(err);
        return nullptr;
    }
    return in;
}

// Every packet of src into a new file dst of the given container. "" or the reason.
std::string copyPackets(const std::string& src, const std::string& dst, const char* format) {
    std::string why;
    InputContextPtr in = openInput(src, &why);
    if (!in) {
        return why;
    }
    AVFormatContext* rawOut = nullptr;
    if (avformat_alloc_output_context2(&rawOut, nullptr, format, nullptr) < 0) {
        return "no muxer for " + std::string(format);
    }
    int cause = 0;
    std::unique_ptr<GX_FileOutput> file = GX_FileOutput::open(dst, false, &cause);
    // The flag is set before the context is wrapped. On the "cannot write" return that follows,
    // the deleter then frees the context without touching pb.
    rawOut->flags |= AVFMT_FLAG_CUSTOM_IO;  // the deleter leaves pb to the file object
    OutputContextPtr out(rawOut);
    if (!file) {
        return "cannot write " + dst + ": " + fileErrorText(cause);
    }
    // file was declared before out, so out is destroyed first and never outlives the AVIOContext
    // it borrows.
    out->pb = file->avio();
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(out.get(), nullptr);
        if (stream == nullptr ||
            avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) < 0) {
            return "cannot copy the streams of " + src;
        }
        // A zero tag lets the output muxer pick one that suits its container, since the input's
        // tag may not be valid there.
        stream->codecpar->codec_tag = 0;
        // This time base is only a request: avformat_write_header may change it, which is why each
        // packet is rescaled below.
        stream->time_base = in->streams[i]->time_base;
    }
    av_dict_copy(&out->metadata, in->metadata, 0);
    int err = avformat_write_header(out.get(), nullptr);
    PacketPtr pkt(av_packet_alloc());
    while (err >= 0 && pkt && av_read_frame(in.get(), pkt.get()) >= 0) {
        const int index = pkt->stream_index;
        av_packet_rescale_ts(pkt.get(), in->streams[index]->time_base,
                             out->streams[index]->time_base);
        // A byte position in the input means nothing in the output file.
        pkt->pos = -1;
        err = av_interleaved_write_frame(out.get(), pkt.get());
        av_packet_unref(pkt.get());
    }
    if (err >= 0) {
        err = av_write_trailer(out.get());
    }
    // finish() runs even after a muxer error, so the file is always closed. When both fail, the
    // file's error is the one reported.
    const int written = file->finish();
    if (err < 0 || written != 0) {
        return "cannot write " + dst + ": " +
               (written != 0 ? fileErrorText(written) : avErrorText(err));
    }
    return std::string();
}

// Copies path into a new file of format beside it and puts that in its place.
std::string rewriteInPlace(const std::string& path, const char* format, const char* extension) {
    struct stat st {};
    struct statvfs fs {};
    if (::stat(path.c_str(), &st) != 0) {
        return "cannot read " + path + ": " + std::strerror(errno);
    }
    // The copy needs the file's size plus 1 MiB free. Example: a 524288000-byte file needs
    // 525336576 bytes and is reported as 501 MB. If statvfs fails, the check is skipped.
    if (::statvfs(folderOf(path).c_str(), &fs) == 0 &&
        static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize) <
            st.st_size + kCopyMarginBytes) {
        return "not enough disk space to rewrite " + path + " (" +
               std::to_string((st.st_size + kCopyMarginBytes) >> 20) + " MB needed)";
    }
    const std::string temp = tempBeside(path, extension);
    std::string why = copyPackets(path, temp, format);
    // The rename only happens after a complete copy. On any failure the original stays as it was,
    // and the temporary file is removed.
    if (why.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
        why = "cannot replace " + path + ": " + std::strerror(errno);
    }
    if (!why.empty()) {
        ::unlink(temp.c_str());
        return why;
    }
    // The new name must survive a power cut as well as the data did.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::string();
}

}  // namespace

// Any other name is treated as FLV by usableLength and recoverMovie.
bool isMp4Path(const std::string& path) {
    return hasSuffix(path, ".mp4");
}

// Returns -1 when the file cannot be opened or examined, or is neither MP4 nor FLV.
long long usableLength(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    long long usable = -1;
    if (::fstat(fd, &st) == 0) {
        usable = isMp4Path(path) ? usableMp4(fd, st.st_size) : usableFlv(fd, st.st_size);
    }
    ::close(fd);
    return usable;
}

std::string makeOrdinaryMovie(const std::string& path) {
    return rewriteInPlace(path, "mp4", ".mp4");
}

std::string recoverMovie(const std::string& path) {
    const long long usable = usableLength(path);
    if (usable < 0) {
        return "cannot read " + path;
    }
    // Cutting first means FFmpeg only ever reads whole units during the rewrite. A usable length
    // of 0 leaves an empty file, which the rewrite then reports as unreadable.
    if (::truncate(path.c_str(), usable) != 0) {
        return "cannot cut " + path + " to its whole part: " + std::strerror(errno);
    }
    return isMp4Path(path) ? rewriteInPlace(path, "mp4", ".mp4")
                           : rewriteInPlace(path, "flv", ".flv");
}

// Returns the shortest stream duration in seconds, or -1 when the file cannot be read or has no
// duration. Example: 270000 ticks at 1/90000 gives 3.0.
double movieSeconds(const std::string& path) {
    std::string why;
    InputContextPtr in = openInput(path, &why);
    if (!in) {
        return -1;
    }
    double shortest = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* stream = in->streams[i];
        if (stream->duration == AV_NOPTS_VALUE) {
            continue;
        }
        const double seconds = stream->duration * av_q2d(stream->time_base);
        shortest = shortest < 0 ? seconds : std::min(shortest, seconds);
    }
    if (shortest < 0 && in->duration != AV_NOPTS_VALUE) {
        // This is the container's own duration, used only when no stream has one; it is in
        // AV_TIME_BASE units.
        shortest = in->duration / double(AV_TIME_BASE);
    }
    return shortest;
}

}  // namespace GX
