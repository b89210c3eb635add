// The jitter buffer between a sound source and the mixer's clock, driven tick by tick with
// simulated sources: a late source, a source that delivers in bursts of two seconds, and
// sources whose clocks run apart from the mixer's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdint>
#include <vector>

#include "JitterBuffer.h"

namespace {

const int kRate = 48000;
const int kTickFrames = kRate / 50;  // the mixer's 20 ms block
const int kCushionFrames = kRate * JitterBuffer::kCushionMs / 1000;

// A source of a steady nonzero value whose clock runs at `trueRate` frames per second of the
// mixer's clock while claiming kRate: it has `owed` frames ready after each tick.
struct SimulatedSource {
    explicit SimulatedSource(double trueRate) : perTick(trueRate / 50.0) {}
    // Frames captured during one tick of the mixer.
    int framesThisTick() {
        owed += perTick;
        const int whole = int(owed);
        owed -= whole;
        return whole;
    }
    double perTick;
    double owed = 0;
};

void pushFrames(JitterBuffer& buffer, int frames, int16_t value = 1000) {
    std::vector<int16_t> block(std::size_t(frames) * 2, value);
    ASSERT_TRUE(buffer.push(block.data(), frames, kRate, 0));
}

// One mixer tick: the frames of sound the buffer gave.
int tick(JitterBuffer& buffer, std::vector<int16_t>* out = nullptr) {
    std::vector<int16_t> block(kTickFrames * 2, 0);
    const int given = buffer.mixInto(block.data(), kTickFrames);
    if (out)
        *out = block;
    return given;
}

TEST(JitterBufferTest, ALateSourceIsSilenceAndTheMixerDoesNotWait) {
    JitterBuffer late(kRate);
    std::vector<int16_t> block;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(tick(late, &block), 0);  // nothing yet: the tick gives silence at once
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(late.counts().silentFrames, 50 * kTickFrames);
    // Once it arrives, it plays from the cushion on.
    pushFrames(late, kCushionFrames + kTickFrames);
    EXPECT_EQ(tick(late, &block), kTickFrames);
    EXPECT_NEAR(block[100], 1000, 30);
}

TEST(JitterBufferTest, MixesIntoTheBlockWithClipping) {
    JitterBuffer source(kRate);
    pushFrames(source, 4 * kCushionFrames, 30000);
    std::vector<int16_t> block(kTickFrames * 2, 10000);
    ASSERT_EQ(source.mixInto(block.data(), kTickFrames), kTickFrames);
    EXPECT_EQ(block[200], 32767);
}

TEST(JitterBufferTest, BurstsOfTwoSecondsAreAbsorbedWithoutLosingSound) {
    // Like a sine source read through Qt: two seconds at once, every two seconds, for a minute.
    JitterBuffer bursty(kRate);
    const int ticksPerBurst = 100;
    int64_t silentAfterFirstBurst = -1;
    for (int t = 0; t < 60 * 50; ++t) {
        if (t % ticksPerBurst == 0)
            pushFrames(bursty, ticksPerBurst * kTickFrames);
        tick(bursty);
        if (t == 2 * ticksPerBurst)
            silentAfterFirstBurst = bursty.counts().silentFrames;
    }
    const JitterBuffer::Counts counts = bursty.counts();
    EXPECT_EQ(counts.droppedFrames, 0);
    // Every frame came out or still waits.
    EXPECT_EQ(counts.framesIn, counts.framesOut + bursty.waitingFrames());
    // The drift correction settles the troughs on the cushion: after the first bursts the
    // source is not cut off again in any second.
    EXPECT_LE(counts.silentFrames - silentAfterFirstBurst, 2 * kCushionFrames)
        << "total silent frames " << counts.silentFrames;
    EXPECT_LE(bursty.waitingFrames(), 2 * ticksPerBurst * kTickFrames);
}

TEST(JitterBufferTest, OverflowDropsTheOldestSoundAndCountsIt) {
    JitterBuffer stalled(kRate);
    const int capacity = kRate * JitterBuffer::kCapacityMs / 1000;
    pushFrames(stalled, capacity);
    pushFrames(stalled, kRate);
    EXPECT_LE(stalled.waitingFrames(), capacity);
    EXPECT_GE(stalled.counts().droppedFrames, kRate - 100);
}

TEST(JitterBufferTest, ConvertsTheSourceRateToTheMixRate) {
    JitterBuffer mic(kRate);
    std::vector<int16_t> second(8000 * 2, 500);
    ASSERT_TRUE(mic.push(second.data(), 8000, 8000, 0));
    EXPECT_NEAR(mic.waitingFrames(), kRate, 100);
}

TEST(JitterBufferTest, CaptureTimeOfTheFirstFrameTaken) {
    JitterBuffer source(kRate);
    const int64_t firstNs = 5000000000;
    std::vector<int16_t> block(kRate * 2, 100);  // one second
    ASSERT_TRUE(source.push(block.data(), kRate, kRate, firstNs));
    std::vector<int16_t> out(kTickFrames * 2, 0);
    int64_t takenNs = 0;
    source.mixInto(out.data(), kTickFrames, &takenNs);
    source.mixInto(out.data(), kTickFrames, &takenNs);
    // The second tick starts 20 ms into the block (within the converter's delay of 1 ms).
    EXPECT_NEAR(double(takenNs - firstNs), 20e6, 1e6);
}

// The source's thread pushes while the mixer's takes (run under TSan in CI): nothing is lost or
// counted twice.
TEST(JitterBufferTest, ASourceThreadAndTheClockThreadShareIt) {
    JitterBuffer shared(kRate);
    std::thread source([&] {
        for (int i = 0; i < 200; ++i) {
            pushFrames(shared, 480 + (i % 7) * 100);
            if (i % 20 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int t = 0; t < 400; ++t)
        tick(shared);
    source.join();
    const JitterBuffer::Counts counts = shared.counts();
    EXPECT_EQ(counts.framesIn, counts.framesOut + shared.waitingFrames());
    EXPECT_EQ(counts.framesOut + counts.silentFrames, 400 * kTickFrames);
}

struct DriftCase {
    const char* name;
    double sourceRate;  // frames per second of the mixer's clock
};

class JitterBufferDriftTest : public ::testing::TestWithParam<DriftCase> {};

TEST_P(JitterBufferDriftTest, AMinuteOfDriftLosesNothingAndTheLagStaysBounded) {
    // Two sources, one on the mixer's clock and one whose clock runs apart, for a simulated
    // minute of 20 ms ticks.
    JitterBuffer steady(kRate), drifting(kRate);
    SimulatedSource steadySource(kRate), driftingSource(GetParam().sourceRate);
    int64_t blocks = 0, maxLag = 0, silentAfterStart = 0;
    for (int t = 0; t < 60 * 50; ++t) {
        pushFrames(steady, steadySource.framesThisTick());
        pushFrames(drifting, driftingSource.framesThisTick());
        std::vector<int16_t> block(kTickFrames * 2, 0);
        steady.mixInto(block.data(), kTickFrames);
        const int given = drifting.mixInto(block.data(), kTickFrames);
        ++blocks;
        if (t >= 50) {
            silentAfterStart += kTickFrames - given;
            maxLag = std::max<int64_t>(maxLag, drifting.waitingFrames());
        }
    }
    EXPECT_EQ(blocks, 3000);
    const JitterBuffer::Counts counts = drifting.counts();
    EXPECT_EQ(counts.droppedFrames, 0);
    EXPECT_EQ(counts.framesIn, counts.framesOut + drifting.waitingFrames());
    EXPECT_EQ(silentAfterStart, 0) << "the drifting source ran dry";
    // Uncorrected, 0.1 % is 60 ms a minute on top of the cushion.
    EXPECT_LE(maxLag, kCushionFrames + kTickFrames + kRate / 50)
        << "lag of " << maxLag * 1000 / kRate << " ms";
    EXPECT_LE(steady.waitingFrames(), kCushionFrames + kTickFrames + kRate / 50);
}

INSTANTIATE_TEST_SUITE_P(Clocks, JitterBufferDriftTest,
                         ::testing::Values(DriftCase{"fast_48048", 48048.0},
                                           DriftCase{"slow_47952", 47952.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
