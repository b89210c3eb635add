#pragma once

// Frames and audio for the GXAV benchmarks: every frame differs (the picture slides sideways
// and a frame counter is drawn as blocks), cheap enough to make in real time at 1080p, and the
// same bytes whichever encoder receives them.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gxbench {

class FrameSource {
public:
    FrameSource(int width, int height) : m_width(width), m_height(height) {
        // Twice as wide as a frame, so a frame is one memcpy per row at any offset.
        m_base.resize(static_cast<size_t>(2 * width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 2 * width; ++x) {
                uint8_t* px = &m_base[(static_cast<size_t>(y) * 2 * width + x) * 4];
                const int xx = x % width;
                px[0] = static_cast<uint8_t>(xx * 255 / width);
                px[1] = static_cast<uint8_t>(y * 255 / height);
                px[2] = static_cast<uint8_t>((xx / 64 + y / 64) % 2 ? 200 : 40);
                px[3] = 255;
            }
        }
    }

    size_t frameBytes() const { return static_cast<size_t>(m_width) * m_height * 4; }

    void draw(uint8_t* dst, int index) const {
        const int shift = (index * 8) % m_width;
        const size_t row = static_cast<size_t>(m_width) * 4;
        for (int y = 0; y < m_height; ++y) {
            std::memcpy(dst + y * row, &m_base[(static_cast<size_t>(y) * 2 * m_width + shift) * 4],
                        row);
        }
        constexpr int kBits = 16;
        const int block = m_width / kBits;
        for (int bit = 0; bit < kBits; ++bit) {
            const uint8_t value = ((index >> bit) & 1) ? 255 : 0;
            for (int y = 0; y < block / 2; ++y) {
                std::memset(dst + y * row + static_cast<size_t>(bit) * block * 4, value,
                            static_cast<size_t>(block) * 4);
            }
        }
    }

private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_base;
};

// Interleaved signed 16-bit stereo 1 kHz sine, continuous across calls.
class Sine {
public:
    explicit Sine(int rate) : m_rate(rate) {}
    void fill(int16_t* dst, int frames) {
        for (int i = 0; i < frames; ++i, ++m_position) {
            const double v = 12000.0 * std::sin(6.283185307179586 * 1000.0 * m_position / m_rate);
            dst[2 * i] = dst[2 * i + 1] = static_cast<int16_t>(std::lround(v));
        }
    }

private:
    int m_rate;
    int64_t m_position = 0;
};

}  // namespace gxbench
