/*
 * Produces input whose frames can still be told apart after encoding. drawFrame paints a binary
 * counter band above a gradient that shifts with the frame index. readCounter samples the band's
 * block centres in a decoded luma plane. Both size the blocks with the same blockSize rule, so
 * reading also works on a scaled copy. SineSource writes a tone whose phase carries across calls.
 */
#include "SyntheticSource.h"

#include <algorithm>
#include <cmath>

namespace e2e {

namespace {

// Example: 640x360 gives min(640/16, 360/4) = min(40, 90) = 40-pixel blocks. Frames narrower than
// 16 pixels still get blocks of 1.
int blockSize(int width, int height) {
    return std::max(1, std::min(width / kCounterBits, height / 4));
}

}  // namespace

void drawFrame(uint8_t* dst, int width, int height, int index) {
    const int block = blockSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dst + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            uint8_t* px = row + x * 4;
            // Columns past the last counter block (x / block >= kCounterBits) are drawn black.
            // Only the low 16 bits of index appear.
            if (y < block) {
                const int bit = x / block;
                const bool on = bit < kCounterBits && ((index >> bit) & 1) != 0;
                px[0] = px[1] = px[2] = on ? 255 : 0;
            } else {
                // The uint8_t casts wrap the gradient modulo 256, so it repeats across wide frames
                // and cycles as index grows.
                px[0] = static_cast<uint8_t>(x + 3 * index);
                px[1] = static_cast<uint8_t>(y + 2 * index);
                px[2] = static_cast<uint8_t>(x + y + index);
            }
            px[3] = 255;
        }
    }
}

int readCounter(const uint8_t* luma, int linesize, int width, int height) {
    // The picture may be scaled: the counter band spans the same fraction of the width.
    const int block = blockSize(width, height);
    // Sampling the centre of each block keeps away from its edges, where scaling and compression
    // blur white into black.
    const int y = block / 2;
    int value = 0;
    for (int bit = 0; bit < kCounterBits; ++bit) {
        const int x = bit * block + block / 2;
        // White blocks decode well above 128 and black ones well below, so 128 splits them.
        if (luma[static_cast<size_t>(y) * linesize + x] > 128) {
            value |= 1 << bit;
        }
    }
    return value;
}

void SineSource::fill(int16_t* dst, int frames) {
    constexpr double kTwoPi = 6.283185307179586;
    for (int i = 0; i < frames; ++i, ++m_position) {
        // m_position is 64-bit and never reset, so time keeps increasing across calls and the sine
        // has no phase jump between buffers.
        const double t = static_cast<double>(m_position) / m_sampleRate;
        const auto sample =
            static_cast<int16_t>(std::lround(16000.0 * std::sin(kTwoPi * 1000.0 * t)));
        for (int c = 0; c < m_channels; ++c) {
            dst[i * m_channels + c] = sample;
        }
    }
}

}  // namespace e2e
