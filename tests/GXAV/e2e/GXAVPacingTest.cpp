// The audio-master pacing decision on numbers: which step one pass of the loop takes.

#include <gtest/gtest.h>

#include <cstdint>

#include "GX_AVManager.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

// Bytes of 16-bit audio that make `seconds` of audio time.
uint64_t audioBytes(double seconds) {
    return static_cast<uint64_t>(seconds * kRate * kChannels * 2 + 0.5);
}

struct PacingCase {
    const char* name;
    double audioSeconds;
    int64_t videoFrames;
    int frameRate;
    double audioAhead;
    int expectedVideoFrames;
    bool expectedAudioFrame;
};

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, DecidesTheStepFromTheClocks) {
    const PacingCase& c = GetParam();
    const GX::GX_PacingStep step = GX::GX_AVManager::pacingStep(
        audioBytes(c.audioSeconds), kChannels, kRate, c.videoFrames, c.frameRate, c.audioAhead);
    EXPECT_EQ(step.videoFrames, c.expectedVideoFrames);
    EXPECT_EQ(step.audioFrame, c.expectedAudioFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, Pacing,
    ::testing::Values(
        // 25 fps: audio 0.10 s ahead of video -> 3 frames in one pass.
        PacingCase{"audio_ahead_catches_up_video", 1.10, 25, 25, 0.0, 3, false},
        // Video 0.05 s ahead of audio -> one audio frame, no video.
        PacingCase{"video_ahead_takes_audio", 0.95, 25, 25, 0.0, 0, true},
        // Offset +0.45 s at 10 fps before anything was encoded -> 5 frames first.
        PacingCase{"offset_runs_video_first", 0.0, 0, 10, 0.45, 5, false},
        // Within one interval either way: one frame.
        PacingCase{"in_step_one_frame", 1.02, 25, 25, 0.0, 1, false},
        PacingCase{"slightly_behind_one_frame", 0.97, 25, 25, 0.0, 1, false},
        // A negative offset lets audio lead: the same clocks now call for audio.
        PacingCase{"negative_offset_takes_audio", 1.0, 25, 25, -0.05, 0, true},
        // Exactly two intervals behind -> two frames (rounded up, not beyond).
        PacingCase{"two_intervals_two_frames", 0.08, 0, 25, 0.0, 2, false}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

TEST(PacingLimits, AnAbsurdOffsetStillGivesAFiniteStep) {
    const GX::GX_PacingStep step = GX::GX_AVManager::pacingStep(0, kChannels, kRate, 0, 25, 1e12);
    EXPECT_GT(step.videoFrames, 0);
    EXPECT_FALSE(step.audioFrame);
}

}  // namespace
