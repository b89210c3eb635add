// The audio-master pacing decision on numbers: which step one pass of the loop takes; and the
// grab-time rule that picks the frame for each picture.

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

// Grab times in milliseconds around a picture due at 10 s on the capture clock, 30 frames per
// second (half an interval: 16.7 ms). kNone marks a frame that is not there.
constexpr double kNone = -1e9;
constexpr int64_t kTargetNs = 10'000'000'000;
constexpr int64_t kIntervalNs = 1'000'000'000 / 30;

int64_t atMs(double ms) {
    return kTargetNs + static_cast<int64_t>(ms * 1e6);
}

struct FrameCase {
    const char* name;
    double headMs;  // grab time of the oldest waiting frame, relative to the picture's time
    double nextMs;  // the frame after it
    bool mayWait;   // the picture's time is recent and the audio queue has room
    GX::GX_FrameChoice expected;
    bool unstamped = false;  // the frames carry no grab time
    bool noTarget = false;   // no audio time known yet
};

class FrameChoice : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameChoice, PicksTheFrameNearestThePictureTime) {
    const FrameCase& c = GetParam();
    GX::GX_FrameWindow frames;
    frames.hasHead = c.headMs != kNone;
    frames.headNs = frames.hasHead && !c.unstamped ? atMs(c.headMs) : 0;
    frames.hasNext = c.nextMs != kNone;
    frames.nextNs = frames.hasNext && !c.unstamped ? atMs(c.nextMs) : 0;
    const int64_t target = c.noTarget ? 0 : kTargetNs;
    EXPECT_EQ(GX::GX_AVManager::chooseFrame(frames, target, kIntervalNs, c.mayWait), c.expected);
}

using C = GX::GX_FrameChoice;
constexpr bool kMay = true, kLate = false;

INSTANTIATE_TEST_SUITE_P(
    GrabTimes, FrameChoice,
    ::testing::Values(
        FrameCase{"on_time_taken", 2, kNone, kMay, C::Take},
        FrameCase{"just_after_taken_without_waiting", 12, kNone, kMay, C::Take},
        // Grabbed before the picture's time: a closer one may still come, while waiting may go
        // on (not too late, the audio queue has room).
        FrameCase{"just_before_waits", -5, kNone, kMay, C::Wait},
        FrameCase{"just_before_taken_when_waiting_must_end", -5, kNone, kLate, C::Take},
        // Too old, nothing newer yet.
        FrameCase{"stale_waits", -40, kNone, kMay, C::Wait},
        FrameCase{"stale_taken_when_waiting_must_end", -40, kNone, kLate, C::Take},
        // A newer frame at least as close replaces it.
        FrameCase{"stale_skipped_for_a_fitting_one", -40, -3, kMay, C::Skip},
        FrameCase{"closer_next_wins", -12, 8, kMay, C::Skip},
        FrameCase{"tie_goes_to_the_newer", -10, 10, kMay, C::Skip},
        FrameCase{"closer_head_kept", -4, 15, kMay, C::Take},
        // The next one belongs to a later picture: the old one is still the best here.
        FrameCase{"stale_kept_when_next_is_for_later", -30, 20, kMay, C::Take},
        // The oldest waiting frame belongs to the next picture: show the previous again ...
        FrameCase{"future_frame_repeats", 40, 70, kMay, C::Repeat},
        FrameCase{"near_future_frame_repeats_when_the_next_picture_has_no_other", 20, 60, kMay,
                  C::Repeat},
        // ... unless the next picture has a frame of its own: then no frame is lost to the gap.
        FrameCase{"near_future_frame_shown_when_the_next_picture_has_its_own", 20, 45, kMay,
                  C::Take},
        FrameCase{"near_future_frame_waits_for_its_successor", 20, kNone, kMay, C::Wait},
        FrameCase{"near_future_frame_repeats_when_waiting_must_end", 20, kNone, kLate, C::Repeat},
        FrameCase{"nothing_waiting_waits", kNone, kNone, kMay, C::Wait},
        FrameCase{"nothing_waiting_repeats_when_waiting_must_end", kNone, kNone, kLate, C::Repeat},
        // Without grab times or without an audio time: the counting rule.
        FrameCase{"unstamped_taken", 0, 0, kMay, C::Take, true},
        FrameCase{"no_audio_time_takes", -500, 500, kMay, C::Take, false, true},
        FrameCase{"no_audio_time_nothing_repeats", kNone, kNone, kMay, C::Repeat, false, true}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(PictureTime, FollowsTheAudioAnchor) {
    constexpr int64_t anchorNs = 5'000'000'000;
    const int64_t secondBytes = int64_t(kRate) * kChannels * 2;
    // Byte 0 of the audio was captured at 5 s: picture 30 at 30 fps stands beside second 1.
    EXPECT_EQ(GX::GX_AVManager::pictureTimeNs(anchorNs, 0, kChannels, kRate, 30, 30, 0.0),
              anchorNs + 1'000'000'000);
    // The anchor may be any byte: byte 2 s was captured at 5 s, so second 1 was at 4 s.
    EXPECT_EQ(
        GX::GX_AVManager::pictureTimeNs(anchorNs, 2 * secondBytes, kChannels, kRate, 30, 30, 0.0),
        anchorNs - 1'000'000'000);
    // An audio offset of +0.25 s puts each picture beside sound captured 0.25 s earlier.
    EXPECT_EQ(GX::GX_AVManager::pictureTimeNs(anchorNs, 0, kChannels, kRate, 30, 30, 0.25),
              anchorNs + 750'000'000);
    // No anchor yet: no time.
    EXPECT_EQ(GX::GX_AVManager::pictureTimeNs(0, 0, kChannels, kRate, 30, 30, 0.0), 0);
}

}  // namespace
