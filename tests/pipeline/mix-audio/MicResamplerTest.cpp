// The microphone resampler: output length follows the target rate, the tone keeps its pitch, and
// a new target rate rebuilds the resampler.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Goertzel.h"
#include "MicResampler.h"

namespace {

// Feeds two seconds of an 8000 Hz stereo sine in 4096-byte blocks; returns the output.
std::vector<int16_t> resample(MicResampler& resampler, int targetRate, double hz) {
    std::vector<int16_t> out;
    int frame = 0;
    // 16 blocks of 1024 stereo frames: 4096 bytes each, 16384 frames, about 2.05 s at 8000 Hz.
    for (int block = 0; block < 16; ++block) {
        std::vector<int16_t> in;
        for (int i = 0; i < 1024; ++i, ++frame) {
            // frame keeps counting across blocks, so the sine's phase runs on without a jump.
            const auto v = int16_t(std::lround(16000 * std::sin(2 * M_PI * hz * frame / 8000)));
            in.push_back(v);
            in.push_back(v);
        }
        int len = 0;
        // process takes and reports lengths in bytes; a multiple of 4 is a whole number of stereo
        // 16-bit frames.
        const int16_t* data = resampler.process(in.data(), int(in.size() * 2), targetRate, &len);
        EXPECT_EQ(len % 4, 0);
        out.insert(out.end(), data, data + len / 2);
    }
    return out;
}

TEST(MicResamplerTest, EightKilohertzBecomesTheSystemRateAtTheSamePitch) {
    MicResampler resampler;
    const auto out = resample(resampler, 48000, 440.0);
    const double frames = double(out.size()) / 2;
    // 48000 / 8000 = 6 output frames for each input frame.
    EXPECT_NEAR(frames / (16 * 1024), 6.0, 0.3);
    // 48000 samples are 24000 stereo frames, the last half second at 48 kHz.
    const std::vector<int16_t> tail(out.end() - 48000 * 2 / 2, out.end());
    const double at440 = toneAmplitude(tail, 2, 0, 48000, 440.0);
    EXPECT_GT(at440, 8000);
    EXPECT_LT(toneAmplitude(tail, 2, 0, 48000, 73.0), at440 / 20);  // 440 * 8000 / 48000
}

TEST(MicResamplerTest, NewTargetRateRebuildsTheResampler) {
    MicResampler resampler;
    resample(resampler, 48000, 440.0);
    // The first call builds it, counted as one rebuild.
    EXPECT_EQ(resampler.rebuilds(), 1);
    const auto out = resample(resampler, 44100, 440.0);
    EXPECT_EQ(resampler.rebuilds(), 2);
    EXPECT_EQ(resampler.targetRate(), 44100);
    // Expects 44100 / 8000 = 5.5125 output frames per input frame.
    EXPECT_NEAR(double(out.size()) / 2 / (16 * 1024), 44100.0 / 8000, 0.3);
    // 44100 samples are 22050 stereo frames, half a second at 44.1 kHz.
    const std::vector<int16_t> tail(out.end() - 44100, out.end());
    EXPECT_GT(toneAmplitude(tail, 2, 0, 44100, 440.0), 8000);
}

TEST(MicResamplerTest, EmptyInputGivesNothing) {
    MicResampler resampler;
    int len = -1;
    // A null pointer with zero bytes still sets len, to 0.
    resampler.process(nullptr, 0, 48000, &len);
    EXPECT_EQ(len, 0);
}

}  // namespace
