/*
 * Tests the tick counter: each time() call moves the value one step in the chosen direction and
 * emits the new value through timeout. stop() keeps the value, so resume() continues from it. For
 * example, start(5, true), one tick gives 6, and the tick after stop and resume gives 7.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "CountTimer.h"

namespace {

// Collects the first argument of each recorded timeout emission in signal order, so a test can
// compare the whole sequence at once.
QList<int> values(const QSignalSpy& spy) {
    QList<int> seen;
    for (const QList<QVariant>& args : spy)
        seen << args.at(0).toInt();
    return seen;
}

}  // namespace

TEST(CountTimer, CountsInItsDirectionFromTheStartValue) {
    CountTimer up;
    QSignalSpy upSpy(&up, &CountTimer::timeout);
    up.start(0, true);
    EXPECT_TRUE(up.isActive());
    for (int i = 0; i < 3; ++i)
        up.time();
    EXPECT_EQ(values(upSpy), (QList<int>{1, 2, 3}));

    CountTimer down;
    QSignalSpy downSpy(&down, &CountTimer::timeout);
    down.start(90, false);
    down.time();
    down.time();
    EXPECT_EQ(values(downSpy), (QList<int>{89, 88}));
}

TEST(CountTimer, StopFreezesAndResumeGoesOnFromTheKeptCount) {
    CountTimer timer;
    QSignalSpy spy(&timer, &CountTimer::timeout);
    timer.start(5, true);
    timer.time();
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.value(), 6);
    timer.resume();
    EXPECT_TRUE(timer.isActive());
    timer.time();
    EXPECT_EQ(values(spy), (QList<int>{6, 7}));
}
