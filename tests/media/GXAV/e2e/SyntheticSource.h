#pragma once

// Synthetic input as the capture and mix stages would deliver it: BGRA frames that all differ
// (a frame counter drawn as blocks over a moving gradient) and a 1 kHz sine.

#include <cstdint>

namespace e2e {

constexpr int kCounterBits = 16;

// Draws frame `index` into dst (width * height * 4 bytes, B G R X, rows top-down): the counter
// as kCounterBits black/white squares along the top, a gradient that moves with index below.
void drawFrame(uint8_t* dst, int width, int height, int index);

// Reads the counter back from a decoded luma plane of size width x height (the picture may be a
// scaled copy of the drawn frame).
int readCounter(const uint8_t* luma, int linesize, int width, int height);

// Interleaved signed 16-bit 1 kHz sine, continuous across calls.
class SineSource {
public:
    SineSource(int sampleRate, int channels) : m_sampleRate(sampleRate), m_channels(channels) {}
    // Writes frames samples per channel into dst.
    void fill(int16_t* dst, int frames);

private:
    int m_sampleRate;
    int m_channels;
    int64_t m_position = 0;
};

}  // namespace e2e
