// The status-bar texts of the writer's progress and the one-in-fifty rate of sending them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ProgressReport.h"

namespace {

// The text shows capacity and queued packets after a face. The happy face appears unless the queue
// is nearly full.
TEST(ProgressReport, TextShowsCapacityAndQueuedPackets) {
    EXPECT_EQ(ProgressReport::text(100, 3), QStringLiteral("(*^ω^*)[ 100 / 3 ]"));
    EXPECT_EQ(ProgressReport::text(25, 0), QStringLiteral("(*^ω^*)[ 25 / 0 ]"));
    // The frame-size signal takes the progress branch.
    EXPECT_EQ(ProgressReport::text(-2, -2), QStringLiteral("(*^ω^*)[ -2 / -2 ]"));
}

// With a capacity of 25, 22 queued packets still show the happy face, while 23 already show the
// worried one.
TEST(ProgressReport, NearlyFullQueueShowsTheWorriedText) {
    EXPECT_EQ(ProgressReport::text(25, 23), QStringLiteral("(´´´;︵;```)[ 25 / 23 ]"));
    EXPECT_EQ(ProgressReport::text(25, 25), QStringLiteral("(´´´;︵;```)[ 25 / 25 ]"));
    EXPECT_EQ(ProgressReport::text(25, 22), QStringLiteral("(*^ω^*)[ 25 / 22 ]"));
}

// count() returns true on calls 50, 100 and 150 and false on all the others.
TEST(ProgressReport, EveryFiftiethCallYieldsOneText) {
    ProgressReport report;
    std::vector<int> yielded;
    for (int call = 1; call <= 150; ++call) {
        if (report.count())
            yielded.push_back(call);
    }
    EXPECT_EQ(yielded, (std::vector<int>{50, 100, 150}));
}

// 10000 calls over two threads give exactly 10000 / kCallsPerText texts only if no call is lost
// while the two threads count.
TEST(ProgressReport, TwoThreadsCountingTogetherLoseNoCall) {
    ProgressReport report;
    std::atomic<int> texts{0};
    auto counter = [&] {
        for (int i = 0; i < 5000; ++i)
            if (report.count())
                ++texts;
    };
    std::thread a(counter), b(counter);
    a.join();
    b.join();
    EXPECT_EQ(texts.load(), 10000 / ProgressReport::kCallsPerText);
}

}  // namespace
