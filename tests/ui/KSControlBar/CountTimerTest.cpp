#include <gtest/gtest.h>

#include <QSignalSpy>

#include "CountTimer.h"
#include "ElapsedText.h"

namespace {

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

TEST(ElapsedText, FormatsHoursMinutesSecondsAlsoPastOneDay) {
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},         {59, "00:00:59"},        {61, "00:01:01"},
        {3599, "00:59:59"},      {3600, "01:00:00"},      {86399, "23:59:59"},
        {86400, "24:00:00"},     {86401, "24:00:01"},     {359999, "99:59:59"},
        {360000, "100:00:00"},   {-1, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elapsedText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
