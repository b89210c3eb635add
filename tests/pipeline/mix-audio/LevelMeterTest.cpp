// Volume scaling and the loudness a level meter shows.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LevelMeter.h"

namespace {

// Builds interleaved stereo: each frame pushes the same rounded value twice, so the vector holds 2
// * frames samples.
std::vector<int16_t> sine(double amplitude, int frames, double cyclesPerFrame) {
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(amplitude * std::sin(2 * M_PI * cyclesPerFrame * i)));
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

struct VolumeCase {
    int volume;
    std::vector<int16_t> in, out;
};

class VolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeTest, ScalesTowardZero) {
    VolumeCase c = GetParam();
    // scale is given the number of samples, not bytes; apply below takes bytes.
    LevelMeter::scale(c.in.data(), int(c.in.size()), c.volume);
    EXPECT_EQ(c.in, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, VolumeTest,
    ::testing::Values(VolumeCase{100, {32767, -32768, 3, -3}, {32767, -32768, 3, -3}},
                      VolumeCase{50, {32767, -32768, 3, -3}, {16383, -16384, 1, -1}},
                      VolumeCase{33, {100, -100, 1, -1}, {33, -33, 0, 0}},
                      VolumeCase{0, {32767, -32768, 3, -3}, {0, 0, 0, 0}}));

TEST(LevelMeterTest, FullScaleSineFillsTheMeter) {
    // 4800 frames at 1000/48000 cycles a frame is exactly 100 whole periods, so no partial cycle
    // skews the level.
    const auto block = sine(32767, 4800, 1000.0 / 48000);
    EXPECT_NEAR(LevelMeter::level(block.data(), int(block.size())), 1.0, 0.01);
}

TEST(LevelMeterTest, HalfScaleSineFillsHalfAndSilenceNothing) {
    // 440/48000 * 4800 = 44 whole periods; 16384 is half of 32768.
    const auto half = sine(16384, 4800, 440.0 / 48000);
    EXPECT_NEAR(LevelMeter::level(half.data(), int(half.size())), 0.5, 0.01);
    const std::vector<int16_t> silence(960, 0);
    EXPECT_EQ(LevelMeter::level(silence.data(), int(silence.size())), 0.0);
    EXPECT_EQ(LevelMeter::level(nullptr, 0), 0.0);
}

TEST(LevelMeterTest, ReportsEveryPeriodthBlockAfterScaling) {
    LevelMeter meter(7);
    int reports = 0;
    for (int i = 0; i < 21; ++i) {
        auto block = sine(32767, 480, 1000.0 / 48000);
        // Length in bytes: 480 frames * 2 channels * 2 bytes = 1920; with period 7 only blocks 6,
        // 13 and 20 report.
        const auto level = meter.apply(block.data(), int(block.size() * 2), 50);
        if (level) {
            ++reports;
            EXPECT_EQ(i % 7, 6);
            EXPECT_NEAR(*level, 0.5, 0.02);  // measured after the volume
        }
    }
    EXPECT_EQ(reports, 3);
}

TEST(LevelMeterTest, EmptyBlockIsNeitherScaledNorMeasured) {
    LevelMeter meter(1);
    int16_t sample = 5;
    EXPECT_FALSE(meter.apply(&sample, 0, 0).has_value());
    // One byte is less than one sample, so even volume 0 leaves the sample at 5.
    EXPECT_FALSE(meter.apply(&sample, 1, 0).has_value());
    EXPECT_EQ(sample, 5);
}

}  // namespace
