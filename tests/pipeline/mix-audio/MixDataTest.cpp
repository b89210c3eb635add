// MixData: mixing, clipping, pending runs and the bounds on both buffers.

#include <gtest/gtest.h>

#include <vector>

#include "MixData.h"

namespace {

using Samples = std::vector<int16_t>;

// Each test gets its own MixData, cleared and set running before the test body, because pushes
// made while not running are ignored.
class MixDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        mix.clear();
        mix.setRunning(true);
    }
    void push(const Samples& block, MD_TYPE type) {
        // push_data takes a length in bytes, so the sample count is doubled for 16-bit samples.
        mix.push_data(block.data(), int(block.size() * 2), type, true);
    }
    Samples popAll() {
        // Room for a full buffer is allocated, then shrunk to the count pop reports, so an empty
        // result means nothing was ready.
        Samples out(MixData::kCapacity);
        out.resize(size_t(mix.pop(out.data(), MixData::kCapacity)));
        return out;
    }

    MixData mix;  // a private instance: the tests do not share the process-wide one
};

TEST_F(MixDataTest, EqualBlocksOfBothSourcesAreSummed) {
    push({100, -200, 300, 400}, MD_SYS);
    // A block from one source alone stays pending until the other source arrives to mix against.
    EXPECT_TRUE(popAll().empty());
    push({1, 2, 3, 4}, MD_MIC);
    EXPECT_EQ(popAll(), (Samples{101, -198, 303, 404}));
    EXPECT_EQ(mix.pending(), 0);
    EXPECT_EQ(mix.pendingSource(), MD_NONE);
}

struct ClipCase {
    int16_t pending, incoming, expected;
};

class MixDataClipTest : public MixDataTest, public ::testing::WithParamInterface<ClipCase> {};

// Each sum is saturated rather than wrapped, e.g. 30000 + 10000 = 40000 comes out as 32767.
TEST_P(MixDataClipTest, SumsAreClippedToSixteenBits) {
    const ClipCase& c = GetParam();
    push({c.pending, c.pending}, MD_MIC);
    push({c.incoming, c.incoming}, MD_SYS);
    EXPECT_EQ(popAll(), (Samples{c.expected, c.expected}));
}

INSTANTIATE_TEST_SUITE_P(Sums, MixDataClipTest,
                         ::testing::Values(ClipCase{30000, 10000, 32767},
                                           ClipCase{-30000, -10000, -32768},
                                           ClipCase{32767, 32767, 32767},
                                           ClipCase{-32768, -1, -32768}, ClipCase{100, -50, 50}));

TEST_F(MixDataTest, PendingSignalSurvivesWhenTheOtherSourceIsSilent) {
    // Zero output samples must not make the next pending sample vanish.
    push({0, 5, 0, 7, -3, 9}, MD_MIC);
    push({0, 0, 0, 0, 0, 0}, MD_SYS);
    EXPECT_EQ(popAll(), (Samples{0, 5, 0, 7, -3, 9}));
}

// Trace: six mic samples pend; the four-sample system block mixes with 1..4 to give 11..14,
// leaving 5 and 6 pending under MD_MIC until the next system block gives 105 and 106.
TEST_F(MixDataTest, ShorterBlockMixesAgainstTheOldestPendingSamplesFirst) {
    push({1, 2, 3}, MD_MIC);
    push({4, 5, 6}, MD_MIC);  // appended
    EXPECT_EQ(mix.pending(), 6);
    push({10, 10, 10, 10}, MD_SYS);
    EXPECT_EQ(popAll(), (Samples{11, 12, 13, 14}));
    EXPECT_EQ(mix.pending(), 2);
    EXPECT_EQ(mix.pendingSource(), MD_MIC);
    push({100, 100}, MD_SYS);
    EXPECT_EQ(popAll(), (Samples{105, 106}));
    EXPECT_EQ(mix.pendingSource(), MD_NONE);
}

// The mic block's extra 30 and 40 become the new pending run, now owned by MD_MIC, so a system
// block mixes against them next.
TEST_F(MixDataTest, LongerBlockLeavesItsTailPendingUnderItsOwnSource) {
    push({1, 1}, MD_SYS);
    push({10, 20, 30, 40}, MD_MIC);
    EXPECT_EQ(popAll(), (Samples{11, 21}));
    EXPECT_EQ(mix.pending(), 2);
    EXPECT_EQ(mix.pendingSource(), MD_MIC);
    push({1, 2}, MD_SYS);
    EXPECT_EQ(popAll(), (Samples{31, 42}));
}

// kCapacity - 10 pending plus 20 more from the same source would overflow, so the backlog and the
// new block are both discarded, leaving nothing pending.
TEST_F(MixDataTest, SameSourceOverflowDropsTheBacklogAndTheBlock) {
    Samples big(MixData::kCapacity - 10, 1);
    push(big, MD_SYS);
    push(Samples(20, 2), MD_SYS);
    EXPECT_EQ(mix.pending(), 0);
    push({7, 7}, MD_MIC);  // nothing to mix against: it waits
    EXPECT_EQ(mix.pendingSource(), MD_MIC);
    EXPECT_TRUE(popAll().empty());
}

TEST_F(MixDataTest, PushesAreIgnoredWhileNotRunningAndClearForgetsEverything) {
    push({1, 2}, MD_SYS);
    push({1, 2}, MD_MIC);
    push({5, 5}, MD_SYS);  // pending
    mix.clear();
    mix.setRunning(true);
    EXPECT_EQ(mix.available(), 0);
    EXPECT_EQ(mix.pending(), 0);
    mix.setRunning(false);
    push({3, 3}, MD_SYS);
    EXPECT_EQ(mix.pending(), 0);
}

// After the start phase, a source stalled for several pushes is checked: at 32 pending samples the
// backlog is kept, and the fifth lone system push takes it past the limit so everything pending is
// dropped.
TEST_F(MixDataTest, StalledSourceBacklogIsDroppedAfterTheStartPhase) {
    // 101 pushes of both sources in step, then only system sound keeps coming.
    for (int i = 0; i < 50; ++i) {
        push(Samples(8, 1), MD_SYS);
        push(Samples(8, 1), MD_MIC);
    }
    popAll();
    push(Samples(8, 1), MD_SYS);  // push 101: below the check
    for (int i = 0; i < 3; ++i)
        push(Samples(8, 1), MD_SYS);
    EXPECT_EQ(mix.pending(), 32);  // 32 samples = twice the largest block of 16 bytes: kept
    push(Samples(8, 1), MD_SYS);
    EXPECT_EQ(mix.pending(), 0);  // beyond it: dropped
}

TEST_F(MixDataTest, PopOfACountWaitsForThatManyAndKeepsTheRest) {
    push({1, 2, 3, 4, 5, 6}, MD_SYS);
    push({0, 0, 0, 0, 0, 0}, MD_MIC);
    Samples out(8);
    // A pop asking for more than is ready returns 0 and takes nothing; the six mixed samples stay
    // for the later pops.
    EXPECT_EQ(mix.pop(out.data(), 8), 0);
    EXPECT_EQ(mix.pop(out.data(), 4), 4);
    EXPECT_EQ(Samples(out.begin(), out.begin() + 4), (Samples{1, 2, 3, 4}));
    EXPECT_EQ(popAll(), (Samples{5, 6}));
}

TEST_F(MixDataTest, MixedRunThatDoesNotFitTheOutputIsDropped) {
    // The output is filled to two samples short of capacity, so the four-sample mixed run cannot
    // fit and is discarded whole.
    mix.push(Samples(MixData::kCapacity - 2, 0).data(), MixData::kCapacity - 2);
    push({1, 1, 1, 1}, MD_SYS);
    push({1, 1, 1, 1}, MD_MIC);
    EXPECT_EQ(mix.available(), MixData::kCapacity - 2);
}

}  // namespace
