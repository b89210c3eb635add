/*
 * Tests CSignalSemaphore, a counting semaphore: tryWait takes a unit or returns -1, signal adds
 * one, init sets the count and clear zeroes it. A negative count starts at zero. wait blocks until
 * another thread signals, and waitTimeout takes a unit within its time or returns -1 with errno
 * set to ETIMEDOUT.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "CSignalSemaphore.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(CSignalSemaphore, CountsSignalsAndTryWaits) {
    CSignalSemaphore sem(2);
    EXPECT_EQ(sem.value(), 2);
    EXPECT_EQ(sem.tryWait(), 0);
    EXPECT_EQ(sem.tryWait(), 0);
    // Two units were taken, so the third try fails without blocking.
    EXPECT_EQ(sem.tryWait(), -1);
    sem.signal();
    EXPECT_EQ(sem.value(), 1);
    sem.init(5);
    EXPECT_EQ(sem.value(), 5);
    sem.clear();
    EXPECT_EQ(sem.value(), 0);
}

TEST(CSignalSemaphore, NegativeCountStartsEmptyInsteadOfRetryingForever) {
    // A negative count gives zero, and init with one leaves nothing to take.
    CSignalSemaphore sem(-3);
    EXPECT_EQ(sem.value(), 0);
    sem.init(-1);
    EXPECT_EQ(sem.tryWait(), -1);
}

TEST(CSignalSemaphore, WaitReturnsOnceAnotherThreadSignals) {
    CSignalSemaphore sem(0);
    auto waiter = std::async(std::launch::async, [&sem] { sem.wait(); });
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    sem.signal();
    EXPECT_EQ(waiter.wait_for(10s), std::future_status::ready);
}

TEST(CSignalSemaphore, TimedWaitRunsOutAfterItsTime) {
    CSignalSemaphore sem(0);
    // 999 ms pushes the nanoseconds past a second for almost every start time, so a missing
    // carry would show as EINVAL right away.
    const auto start = Clock::now();
    errno = 0;
    // The elapsed check allows 100 ms of slack below the 999 requested.
    EXPECT_EQ(sem.waitTimeout(999), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_GE(Clock::now() - start, 900ms);
}

TEST(CSignalSemaphore, TimedWaitTakesAUnitSignalledMeanwhile) {
    CSignalSemaphore sem(0);
    std::thread signaller([&sem] {
        std::this_thread::sleep_for(50ms);
        sem.signal();
    });
    // The bound far exceeds the 50 ms sleep; the count of 0 afterwards shows the signalled unit
    // was consumed.
    EXPECT_EQ(sem.waitTimeout(20000), 0);
    signaller.join();
    EXPECT_EQ(sem.value(), 0);
}

TEST(CSignalSemaphore, TimedWaitWithAUnitAvailableReturnsAtOnce) {
    CSignalSemaphore sem(1);
    EXPECT_EQ(sem.waitTimeout(0), 0);
    // A zero wait with no unit left fails at once.
    EXPECT_EQ(sem.waitTimeout(0), -1);
}

}  // namespace
