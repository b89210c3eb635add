#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>

#include "CommonFixture.h"
#include "DelayReceiver.h"

namespace {

// Timers are only checked against generous bounds: the machine is shared and slow at times.
constexpr int kPatienceMs = 15000;

using DelayCall = CommonFixture;
using DelayCallTicking = CommonFixture;

std::vector<char> callThenTicks(int ticks, int ticksBeforeCall) {
    std::vector<char> events(ticksBeforeCall, 't');
    events.push_back('c');
    events.insert(events.end(), ticks - ticksBeforeCall, 't');
    return events;
}

TEST_F(DelayCall, AcceptsPlainNamesAndSlotForm) {
    const char* forms[] = {"poke", "poke()", SLOT(poke())};
    for (const char* member : forms) {
        DelayReceiver receiver;
        common->delayCall(20, &receiver, member);
        EXPECT_TRUE(QTest::qWaitFor([&]() { return receiver.calls.load() > 0; }, kPatienceMs))
            << member;
        QTest::qWait(100);
        EXPECT_EQ(receiver.calls.load(), 1) << member;
    }
}

TEST_F(DelayCall, AReceiverDeletedBeforeTheTimeIsNotCalled) {
    auto receiver = std::make_unique<DelayReceiver>();
    common->delayCall(50, receiver.get(), "poke");
    common->delayCall(50, receiver.get(), "poke", nullptr, nullptr);
    receiver.reset();
    // Any call now would touch freed memory (and fail under the sanitizers).
    QTest::qWait(1500);
    DelayReceiver witness;
    common->delayCall(0, &witness, "poke");
    EXPECT_TRUE(QTest::qWaitFor([&]() { return witness.calls.load() == 1; }, kPatienceMs));
}

TEST_F(DelayCall, RequestsFromAThreadWithoutEventLoopRunOnTheReceiversThread) {
    DelayReceiver plain;
    DelayReceiver ticking;
    std::thread worker([&]() {
        common->delayCall(20, &plain, "poke");
        common->delayCall(20, &ticking, "poke", &DelayReceiver::tick, &ticking);
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor(
        [&]() { return plain.calls.load() == 1 && ticking.ticks.load() == 1; }, kPatienceMs));
    EXPECT_EQ(plain.callThread, QThread::currentThread());
    EXPECT_EQ(ticking.callThread, QThread::currentThread());
    EXPECT_EQ(ticking.events, callThenTicks(1, 0));
}

TEST_F(DelayCallTicking, TwoAndAHalfSecondsTickThreeTimesAroundOneCall) {
    DelayReceiver receiver;
    common->delayCall(2500, &receiver, "poke", &DelayReceiver::tick, &receiver);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return receiver.ticks.load() >= 3; }, kPatienceMs));
    // Long enough for a fourth tick or a second call to show up.
    QTest::qWait(1600);
    EXPECT_EQ(receiver.calls.load(), 1);
    EXPECT_EQ(receiver.ticks.load(), 3);
    // Two ticks, the call, the last tick.
    EXPECT_EQ(receiver.events, callThenTicks(3, 2));
    EXPECT_GE(receiver.callMs, 2000);  // Qt's coarse timers may be a little early
    ASSERT_EQ(receiver.tickMs.size(), 3u);
    EXPECT_GE(receiver.tickMs[0], 800);
    EXPECT_GE(receiver.tickMs[2], receiver.callMs);
}

TEST_F(DelayCallTicking, OverlappingCallsEachKeepTheirOwnTimer) {
    DelayReceiver first;
    DelayReceiver second;
    DelayReceiver third;
    common->delayCall(1500, &first, "poke", &DelayReceiver::tick, &first);
    common->delayCall(2000, &second, SLOT(poke()), &DelayReceiver::tick, &second);
    // Whole seconds: call and last tick fall due together; the call still comes first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() { return first.ticks.load() >= 2 && second.ticks.load() >= 2; }, kPatienceMs));
    QTest::qWait(1300);
    EXPECT_EQ(first.events, callThenTicks(2, 1));
    EXPECT_EQ(second.events, callThenTicks(2, 1));

    // Idle timers are handed out again for later calls.
    common->delayCall(100, &third, "poke", &DelayReceiver::tick, &third);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return third.ticks.load() == 1; }, kPatienceMs));
    EXPECT_EQ(third.events, callThenTicks(1, 0));
}

TEST_F(DelayCallTicking, NoTimeLeftMeansACallAndNoTick) {
    DelayReceiver receiver;
    common->delayCall(0, &receiver, "poke", &DelayReceiver::tick, &receiver);
    common->delayCall(-300, &receiver, "poke", &DelayReceiver::tick, &receiver);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return receiver.calls.load() == 2; }, kPatienceMs));
    QTest::qWait(1300);
    EXPECT_EQ(receiver.ticks.load(), 0);
}

}  // namespace
