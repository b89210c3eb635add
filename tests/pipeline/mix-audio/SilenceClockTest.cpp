// The silence clock: how many samples it delivers for a stretch of time, driven with chosen time
// points, and its thread's start/pause/resume/stop checked on counts only.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <thread>

#include "SilenceClock.h"

namespace {

using Clock = SilenceClock::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Counts what the clock delivers; scribbles over each block like a volume change would.
struct Counter {
    static void onTick(int16_t* samples, int frames, int64_t firstNs, void* self) {
        auto* me = static_cast<Counter*>(self);
        const int len = frames * 4;
        std::lock_guard<std::mutex> lock(me->mutex);
        for (int i = 0; i < len / 2; ++i) {
            if (samples[i] != 0)
                ++me->nonZero;
            samples[i] = 1234;
        }
        me->bytes += len;
        ++me->blocks;
        me->lastTimeNs = firstNs;
    }
    int64_t frames() {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes / 4;  // 2 channels x 16 bits
    }
    std::mutex mutex;
    int64_t bytes = 0;
    int64_t blocks = 0;
    int64_t nonZero = 0;
    int64_t lastTimeNs = 0;  // the capture time the last block went out with
};

void attach(SilenceClock& clock, Counter& counter) {
    clock.m_tick = &Counter::onTick;
    clock.m_tickContext = &counter;
}

TEST(SilenceClockTest, OneSecondYieldsTheRateInZeroFrames) {
    SilenceClock clock(48000);
    Counter counter;
    attach(clock, counter);
    const Clock::time_point t0{};
    clock.restartAt(t0);
    EXPECT_EQ(clock.deliverDue(t0), 0);
    EXPECT_EQ(clock.deliverDue(t0 + milliseconds(9)), 0);  // a block is due once it has played
    EXPECT_EQ(clock.deliverDue(t0 + milliseconds(10)), 1);
    for (int ms = 11; ms <= 1000; ++ms)
        clock.deliverDue(t0 + milliseconds(ms));
    EXPECT_EQ(counter.frames(), 48000);
    EXPECT_EQ(counter.blocks, 100);
    // Each block starts from silence although the hook changed the previous one in place.
    EXPECT_EQ(counter.nonZero, 0);
}

TEST(SilenceClockTest, EachBlockCarriesTheTimeItsFirstFrameWasDue) {
    SilenceClock clock(48000);
    Counter counter;
    attach(clock, counter);
    const Clock::time_point t0 = Clock::time_point{} + seconds(100);
    clock.restartAt(t0);
    const auto nsOf = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    // Delivered late, in one step: the blocks still carry their own times, 10 ms apart.
    ASSERT_EQ(clock.deliverDue(t0 + milliseconds(35)), 3);
    EXPECT_EQ(counter.lastTimeNs, nsOf(t0 + milliseconds(20)));
    ASSERT_EQ(clock.deliverDue(t0 + milliseconds(40)), 1);
    EXPECT_EQ(counter.lastTimeNs, nsOf(t0 + milliseconds(30)));
}

TEST(SilenceClockTest, LateWakeCatchesUpInOneStep) {
    SilenceClock clock(44100);
    Counter counter;
    attach(clock, counter);
    const Clock::time_point t0{};
    clock.restartAt(t0);
    EXPECT_EQ(clock.deliverDue(t0 + milliseconds(250)), 25);
    EXPECT_EQ(counter.frames(), 25 * 441);
    EXPECT_EQ(clock.nextDeadline(), t0 + milliseconds(260));
}

class SilenceClockRate : public ::testing::TestWithParam<int> {};

// Over an hour of irregular wakes the count stays within one block of rate x time: deadlines
// come from the epoch, so rounding never adds up, also where a block is not a whole number of
// microseconds.
TEST_P(SilenceClockRate, NoDriftOverAnHour) {
    const int rate = GetParam();
    SilenceClock clock(rate);
    Counter counter;
    attach(clock, counter);
    const Clock::time_point t0{};
    clock.restartAt(t0);
    int64_t step = 7;
    for (int64_t ms = 0; ms <= 3600 * 1000; ms += step) {
        clock.deliverDue(t0 + milliseconds(ms));
        step = step % 37 + 3;  // 3 .. 39 ms, like a busy machine's wakes
    }
    clock.deliverDue(t0 + seconds(3600));
    const int64_t expected = int64_t(rate) * 3600;
    EXPECT_LE(counter.frames(), expected);
    EXPECT_GT(counter.frames(), expected - clock.framesPerBlock());
}

INSTANTIATE_TEST_SUITE_P(Rates, SilenceClockRate, ::testing::Values(48000, 44100, 22050, 11025));

TEST(SilenceClockTest, PausedTimeYieldsNothing) {
    SilenceClock clock(48000);
    Counter counter;
    attach(clock, counter);
    const Clock::time_point t0{};
    clock.restartAt(t0);
    clock.deliverDue(t0 + milliseconds(100));
    clock.shiftEpoch(seconds(5));  // paused from 100 ms to 5.1 s
    EXPECT_EQ(clock.deliverDue(t0 + milliseconds(5100)), 0);
    clock.deliverDue(t0 + milliseconds(5200));
    EXPECT_EQ(counter.frames(), 48000 / 5);
}

// The thread itself, on counts: it can never run ahead of the time that passed (deadlines are
// absolute), it delivers roughly that much, and nothing comes while paused or after stop.
TEST(SilenceClockThreadTest, DeliversWhileRunningAndNothingWhenPausedOrStopped) {
    SilenceClock clock(48000);
    Counter counter;
    attach(clock, counter);
    auto blocksAllowed = [](Clock::duration elapsed) {
        return std::chrono::duration_cast<milliseconds>(elapsed).count() / 10 + 1;
    };

    const Clock::time_point started = Clock::now();
    clock.start();
    EXPECT_TRUE(clock.running());
    std::this_thread::sleep_for(milliseconds(400));
    clock.pause();
    const Clock::duration ran = Clock::now() - started;
    EXPECT_FALSE(clock.running());
    const int64_t afterRun = counter.frames();
    EXPECT_LE(afterRun, blocksAllowed(ran) * 480);
    EXPECT_GE(afterRun, 480 * 10) << "a loaded machine still gets a tenth of the time";

    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(counter.frames(), afterRun);  // paused: the thread is gone

    const Clock::time_point resumed = Clock::now();
    clock.resume();
    std::this_thread::sleep_for(milliseconds(100));
    clock.stop();
    const Clock::duration second = Clock::now() - resumed;
    // No burst for the 300 ms paused: only what the time since the resume allows.
    EXPECT_LE(counter.frames() - afterRun, blocksAllowed(second) * 480);
    EXPECT_GT(counter.frames(), afterRun);

    const int64_t atStop = counter.frames();
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(counter.frames(), atStop);
    EXPECT_EQ(counter.nonZero, 0);
}

TEST(SilenceClockThreadTest, DestroyingARunningClockJoinsIt) {
    Counter counter;
    {
        SilenceClock clock(48000);
        attach(clock, counter);
        clock.start();
        std::this_thread::sleep_for(milliseconds(50));
    }
    const int64_t atEnd = counter.frames();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(counter.frames(), atEnd);
}

}  // namespace
