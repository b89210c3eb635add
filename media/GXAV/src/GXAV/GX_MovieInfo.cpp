/*
 * Prints the fields of a GX_MovieInfo to standard output for debugging, one labelled line each.
 * Text fields that may be null are printed as "(null)", pointers are printed as integers, and the
 * save path goes through GX::maskedTarget.
 */
#include "GX_MovieInfo.h"

#include <cstdio>

namespace {

// Pointers are printed as integers at their full width.
long long asInteger(const void* p) {
    // Going through intptr_t keeps the pointer's whole value, and the long long matches %lld on
    // every platform.
    return static_cast<long long>(reinterpret_cast<intptr_t>(p));
}

// Applies the same conversion to a GX_FullSignal value, so the full_signal line also receives a
// long long.
long long asInteger(GX_FullSignal f) {
    return static_cast<long long>(reinterpret_cast<intptr_t>(f));
}

// Passing a null pointer to %s is undefined in printf, so a placeholder is printed instead.
const char* orNull(const char* text) {
    return text ? text : "(null)";
}

}  // namespace

void GX_MovieInfo::debug() const {
    std::printf("--------- GXMovieInfo ---------\n");
    std::printf("FrameFormat: %d\n", FrameFormat);
    std::printf("FrameRotate: %d\n", FrameRotate);
    std::printf("frameRate: %d\n", frameRate);
    std::printf("video_bitrate: %d [kb]\n", video_bitrate);
    std::printf("pix_x: %d\n", pix_x);
    std::printf("pix_y: %d\n", pix_y);
    std::printf("width: %d\n", width);
    std::printf("height: %d\n", height);
    std::printf("scale_width: %d\n", scale_width);
    std::printf("scale_height: %d\n", scale_height);
    std::printf("gopSize: %d\n", gopSize);
    std::printf("maxBframe: %d\n", maxBframe);
    std::printf("quality: %lf\n", quality);
    std::printf("grabCursor: %d\n", grabCursor);
    std::printf("autoJumpFrame: %d\n", autoJumpFrame);
    std::printf("videoFrom: %d\n", videoFrom);
    std::printf("processId: %d\n", processId);
    std::printf("SampleFormat: %d\n", SampleFormat);
    // This value is computed by sampleSz() rather than stored, so it shows what the current fields
    // yield.
    std::printf("sampleSz(): %d\n", sampleSz());
    std::printf("audio_samplerate: %d\n", audio_samplerate);
    std::printf("channels: %d\n", channels);
    std::printf("audio_bitrate: %d [kb]\n", audio_bitrate);
    std::printf("audio from: %d\n", audioFrom);
    std::printf("audio_frame_size: %d\n", audio_frame_size);
    std::printf("has_audio_video: %d\n", has_audio_video);
    // The target may carry a stream key: only its masked form reaches the output.
    std::printf("save_path[128]: %s\n", GX::maskedTarget(save_path).c_str());
    std::printf("format_short_name: %s\n", orNull(format_short_name));
    std::printf("format_mime_type: %s\n", orNull(format_mime_type));
    std::printf("full_signal: %lld\n", asInteger(full_signal));
    std::printf("full_param: %lld\n", asInteger(full_param));
    // Both watermark values are cast so that %lld always receives a long long, whatever their
    // declared type.
    std::printf("Water Image: [ img: %lld;  x: %d, y: %d]\n", static_cast<long long>(waterImage),
                waterImageX, waterImageY);
    std::printf("Water Text : [ img: %lld;  x: %d, y: %d]\n", static_cast<long long>(waterText),
                waterTextX, waterTextY);
    std::printf("isEncyptAudio: %d\n", isEncyptAudio);
    std::printf("isEncyptVideo: %d\n", isEncyptVideo);
    std::printf("mediaInfo: %s\n", orNull(mediaInfo));
}
