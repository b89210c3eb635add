#pragma once

// The description of one recording handed from the encode plug-in to the GXAV library. A plain
// record with value semantics: copied whole into the library's manager and again into its
// encoder. Header only except debug(), which lives in the GXAV library.

#include <cstdint>
#include <cstring>
#include <string>

// Pixel layouts of incoming frames (GX_MovieInfo::FrameFormat).
enum GX_FrameFormat : int {
    GX_FRAME_BGRA = 0,  // 32-bit B, G, R, fourth byte; rows top-down; stride width * 4
    GX_FRAME_NV21 = 1,  // any non-zero value selects NV21 as the converter's source
};

// Sample formats of incoming audio (GX_MovieInfo::SampleFormat).
enum GX_SampleFormat : int {
    SF_S16 = 0,  // signed 16-bit little-endian, channels interleaved
};

// Bits of GX_MovieInfo::has_audio_video.
enum GX_StreamBits : int {
    GX_HAS_AUDIO = 1,
    GX_HAS_VIDEO = 2,
    GX_CONVERT_MODE = 4,
};

// Progress and error callback: (capacity, queued), (-1, -1) on a write failure or a failed
// start, (-1, cause) on a write failure whose cause is known (an errno, or a code of the file
// target such as "free space below the reserve", GX::kLowSpace), (-2, -2) for frames of the
// wrong size; the third argument is full_param. The live output adds the GX_LiveSignal codes
// below as the first argument.
typedef void (*GX_FullSignal)(int, int, void*);

// First argument of the callback for the live output's events; the second is given per code.
enum GX_LiveSignal : int {
    GX_LIVE_LOST = -3,           // the connection dropped; the next try in (second) seconds
    GX_LIVE_STALLED = -4,        // no write progress for 5 s; the next try in (second) seconds
    GX_LIVE_RECONNECTED = -5,    // streaming again after a loss
    GX_LIVE_NEVER_STARTED = -6,  // nothing was streamed: (second) 1 refused, 2 no answer, 3 no server
    GX_LIVE_GAVE_UP = -7,        // no connection within the retry time; a file beside it goes on
};

// First argument of the callback when the video encoder cannot keep up and frames are skipped;
// the second is the number skipped because it was busy since the last such call.
enum GX_EncodeSignal : int {
    GX_ENCODER_OVERLOADED = -8,
};

// Default of GX_MovieInfo::stream_retry_seconds.
constexpr int kDefaultStreamRetrySeconds = 120;

struct GX_MovieInfo {
    static constexpr int kSavePathSize = 128;

    int FrameFormat = GX_FRAME_NV21;
    int FrameRotate = 0;
    int frameRate = 7;
    int video_bitrate = 800;  // kb; 0 leaves the H.264 encoder's rate control in charge
    int pix_x = 0;
    int pix_y = 0;
    int width = 352;
    int height = 288;
    int scale_width = 352;
    int scale_height = 288;
    int gopSize = 21;  // also the writer's packet-queue capacity
    int maxBframe = 2;
    double quality = 3.0;  // truncated to an index into the encoder's preset table, 0 to 9
    bool grabCursor = false;
    bool autoJumpFrame = true;
    int videoFrom = 0;
    int processId = -1;
    int waterTextX = 0;
    int waterTextY = 0;
    intptr_t waterText = 0;
    int waterImageX = 0;
    int waterImageY = 0;
    intptr_t waterImage = 0;
    int SampleFormat = SF_S16;
    int audio_samplerate = 8000;
    int channels = 2;
    int audio_bitrate = 192;  // kb
    int audioFrom = 0;
    int audio_frame_size = 1024;  // samples per channel in one AAC frame; written at open
    int has_audio_video = GX_HAS_AUDIO | GX_HAS_VIDEO;
    char save_path[kSavePathSize] = {};  // UTF-8 file path or "rtmp://" URL, NUL-terminated
    const char* format_short_name = nullptr;
    const char* format_mime_type = nullptr;
    GX_FullSignal full_signal = nullptr;
    void* full_param = nullptr;
    bool isEncyptAudio = false;
    bool isEncyptVideo = false;
    const char* mediaInfo = nullptr;  // "title:...;mark:..." or null
    const char* encyptKey = nullptr;  // decimal key text or null; never printed
    // A stream written beside the file in save_path ("rtmp://..."), or null: the recording then
    // has one output, save_path (a file or a stream). Copied when the library opens.
    const char* stream_target = nullptr;
    // How long a dropped or stalled stream is tried again before it is given up.
    int stream_retry_seconds = kDefaultStreamRetrySeconds;

    // Sample size in bits; SampleFormat must be SF_S16.
    int sampleSz() const { return 16; }

    // Prints every member except encyptKey to standard output, the target with its stream key
    // masked. Defined in the GXAV library.
    void debug() const;

    // True when save_path holds its NUL terminator inside the field.
    bool savePathTerminated() const {
        return std::memchr(save_path, '\0', sizeof(save_path)) != nullptr;
    }

    // Copies path into save_path. A path that does not fit with its terminator is refused
    // (false, save_path left empty) rather than cut to a different name.
    bool setSavePath(const char* path) {
        save_path[0] = '\0';
        if (path == nullptr) {
            return false;
        }
        const size_t len = std::strlen(path);
        if (len >= sizeof(save_path)) {
            return false;
        }
        std::memcpy(save_path, path, len + 1);
        return true;
    }
};

namespace GX {

// The target as it may appear in logs: for a URL ("scheme://..."), a password in the user
// part, every path segment after the first (the stream key, e.g. "rtmp://host/app/****"), a
// lone path segment ("rtmp://host:1935/****": it may be the key) and a query string are
// replaced by "****". A plain file path is returned unchanged. Reads at most
// maxLen bytes, so an unterminated field is safe to pass.
inline std::string maskedTarget(const char* target, size_t maxLen = GX_MovieInfo::kSavePathSize) {
    if (target == nullptr) {
        return std::string();
    }
    const void* end = std::memchr(target, '\0', maxLen);
    const std::string text(target, end ? static_cast<const char*>(end) - target : maxLen);
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos || text.compare(0, scheme, "file") == 0) {
        return text;
    }
    const std::string mask = "****";
    const size_t authorityBegin = scheme + 3;
    size_t authorityEnd = text.find_first_of("/?#", authorityBegin);
    if (authorityEnd == std::string::npos) {
        authorityEnd = text.size();
    }
    std::string authority = text.substr(authorityBegin, authorityEnd - authorityBegin);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const size_t colon = authority.find(':');
        if (colon != std::string::npos && colon < at) {
            authority = authority.substr(0, colon + 1) + mask + authority.substr(at);
        }
    }
    std::string out = text.substr(0, authorityBegin) + authority;
    const size_t queryBegin = text.find_first_of("?#", authorityEnd);
    const std::string path = text.substr(
        authorityEnd, (queryBegin == std::string::npos ? text.size() : queryBegin) - authorityEnd);
    // Keep "/app" (the first segment); everything after it may carry the key. A lone segment
    // may be the key itself ("rtmp://host:port" with a key appended): masked as well.
    const size_t secondSlash = path.size() > 1 ? path.find('/', 1) : std::string::npos;
    if (secondSlash != std::string::npos) {
        out += path.substr(0, secondSlash + 1) + mask;
    } else if (path.size() > 1) {
        out += "/" + mask;
    } else {
        out += path;
    }
    if (queryBegin != std::string::npos) {
        out += text[queryBegin] + mask;
    }
    return out;
}

}  // namespace GX
