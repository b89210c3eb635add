#pragma once

// A recording decoded back with libavformat/libavcodec, as a player would see it: the colour of
// chosen points in every video frame, and the whole audio track as 16-bit stereo samples.

#include <cstdint>
#include <string>
#include <vector>

struct ProbePoint {
    int x, y;
};

// One pixel's colour as 0xRRGGBB (the mean of the 3 x 3 pixels around the point).
using FrameColours = std::vector<std::uint32_t>;

class RecordedMedia {
public:
    RecordedMedia(const std::string& path, const std::vector<ProbePoint>& probes, int audioRate);

    bool opened() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Per decoded video frame, in order: the colours at the probe points.
    const std::vector<FrameColours>& frames() const { return m_frames; }
    // Interleaved stereo at the rate asked for.
    const std::vector<std::int16_t>& samples() const { return m_samples; }

private:
    void decode(const std::string& path, const std::vector<ProbePoint>& probes, int audioRate);

    std::string m_error;
    int m_width = 0;
    int m_height = 0;
    std::vector<FrameColours> m_frames;
    std::vector<std::int16_t> m_samples;
};

// True when the colour is within tolerance of the expected one in each of R, G and B.
bool colourNear(std::uint32_t colour, std::uint32_t expected, int tolerance = 40);
