#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "GX_MovieInfo.h"

// A recording description for tests: BGRA frames of w x h scaled to sw x sh, stereo audio.
inline GX_MovieInfo testMovieInfo(const std::string& target, int w = 64, int h = 48, int sw = 64,
                                  int sh = 48) {
    GX_MovieInfo info;
    info.FrameFormat = GX_FRAME_BGRA;
    info.frameRate = 10;
    info.width = w;
    info.height = h;
    info.scale_width = sw;
    info.scale_height = sh;
    info.gopSize = 21;
    info.quality = 0;
    info.audio_samplerate = 44100;
    info.channels = 2;
    info.audio_bitrate = 128;
    info.has_audio_video = GX_HAS_AUDIO | GX_HAS_VIDEO;
    info.setSavePath(target.c_str());
    return info;
}

// A BGRA picture that differs in every frame: a bar moving across a gradient.
inline std::vector<unsigned char> movingPattern(int w, int h, int frame) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    const int bar = (frame * 7) % w;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            const bool inBar = x >= bar && x < bar + w / 8;
            p[0] = static_cast<unsigned char>(inBar ? 255 : (x * 255) / w);
            p[1] = static_cast<unsigned char>(inBar ? 255 : (y * 255) / h);
            p[2] = static_cast<unsigned char>((frame * 9) & 0xFF);
            p[3] = 255;
        }
    }
    return pixels;
}

// n interleaved stereo samples of a 1 kHz sine starting at sample first.
inline std::vector<unsigned char> sineBlock(int64_t first, int n, int rate, int channels) {
    std::vector<unsigned char> bytes(static_cast<size_t>(n) * channels * 2);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(first + i) / rate;
        const auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * 1000.0 * t)));
        for (int c = 0; c < channels; ++c) {
            const size_t at = (static_cast<size_t>(i) * channels + c) * 2;
            bytes[at] = static_cast<unsigned char>(v & 0xFF);
            bytes[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
        }
    }
    return bytes;
}
