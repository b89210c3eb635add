// Time stamps from the capture clock on numbers: the movie slot of a frame by its grab time, the
// place of the first sound sample, and when skipped frames count as an overload.

#include <gtest/gtest.h>

#include <cstdint>

#include "GX_AVManager.h"
#include "GX_EncodeCounters.h"

namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kStart = 5000 * kMs;

struct SlotCase {
    const char* name;
    int64_t sinceStartNs;
    int64_t pausedNs;
    int frameRate;
    int64_t expected;
};

class VideoSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(VideoSlot, PlacesTheFrameByItsGrabTime) {
    const SlotCase& c = GetParam();
    EXPECT_EQ(GX::GX_AVManager::videoSlot(kStart + c.sinceStartNs, kStart, c.pausedNs, c.frameRate),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoSlot,
    ::testing::Values(
        SlotCase{"AtTheStart", 0, 0, 30, 0},
        SlotCase{"OneSecondIn", 1000 * kMs, 0, 30, 30},
        // A grab a little early or late still belongs to its slot.
        SlotCase{"AFewMsEarly", 1000 * kMs - 10 * kMs, 0, 30, 30},
        SlotCase{"AFewMsLate", 1000 * kMs + 10 * kMs, 0, 30, 30},
        // Skipped grabs leave a gap: the next frame keeps its own time.
        SlotCase{"AfterAGap", 2000 * kMs, 0, 30, 60},
        // A pause is left out of the movie's time.
        SlotCase{"AfterAPause", 5000 * kMs, 3000 * kMs, 30, 60},
        SlotCase{"SixtyAFrame", 500 * kMs, 0, 60, 30},
        // Composed before the start: no place in this movie.
        SlotCase{"BeforeTheStart", -100 * kMs, 0, 30, -1},
        SlotCase{"NoRate", 10 * kMs, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

TEST(AudioStart, TheFirstSampleSitsWhereItWasCaptured) {
    // 250 ms after the start at 48 kHz.
    EXPECT_EQ(GX::GX_AVManager::audioStartSample(kStart + 250 * kMs, kStart, 48000, 0.0), 12000);
    // Sound moved earlier by the user's delay, never before the start.
    EXPECT_EQ(GX::GX_AVManager::audioStartSample(kStart + 250 * kMs, kStart, 48000, 0.1), 7200);
    EXPECT_EQ(GX::GX_AVManager::audioStartSample(kStart + 50 * kMs, kStart, 48000, 0.1), 0);
    EXPECT_EQ(GX::GX_AVManager::audioStartSample(kStart - 50 * kMs, kStart, 48000, 0.0), 0);
}

TEST(Overload, IsToldOnceAPeriodOnlyWhileFramesAreSkippedForTheBusyEncoder) {
    GX::GX_EncodeCounters counters;
    uint64_t skipped = 0;
    int64_t now = kStart;
    EXPECT_FALSE(counters.overloadDue(now, &skipped));  // the first period begins
    // A steady encoder: 30 frames a second handed in, none refused, for 10 s.
    for (int s = 0; s < 10; ++s) {
        counters.handedIn += 30;
        now += 1000 * kMs;
        EXPECT_FALSE(counters.overloadDue(now, &skipped)) << s;
    }
    // Overloaded: every other frame refused. Told within a second ...
    counters.handedIn += 30;
    counters.skippedBusy += 15;
    now += 1000 * kMs;
    ASSERT_TRUE(counters.overloadDue(now, &skipped));
    EXPECT_GT(skipped, 0u);
    // ... and then once per period, not with every frame.
    int told = 0;
    for (int s = 0; s < 10; ++s) {
        counters.handedIn += 30;
        counters.noRoom += 15;
        now += 1000 * kMs;
        told += counters.overloadDue(now, &skipped) ? 1 : 0;
    }
    EXPECT_EQ(told, 10 / GX::GX_EncodeCounters::kReportEverySeconds);
    // A rare skip is no overload.
    counters.handedIn += 300;
    counters.skippedBusy += 1;
    now += GX::GX_EncodeCounters::kReportEverySeconds * 1000 * kMs;
    EXPECT_FALSE(counters.overloadDue(now, &skipped));
}

}  // namespace
