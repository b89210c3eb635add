// The video mixer's thread and messages, with a back item that hands over a numbered frame each
// time it is asked, and a data callback that records what arrives. Every check is on counters
// and order; nothing depends on how fast the machine is.
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "BusHost.h"
#include "FakeItem.h"
#include "Frames.h"
#include "MixImages.h"
#include "MixVideo.h"
#include "TestCommon.h"
#include "TestLog.h"

namespace {

constexpr int kW = 8, kH = 8;
// Only a bound against a broken build; passing never depends on it.
constexpr auto kBound = std::chrono::seconds(60);

// The data callback's side: for every frame, its number and how many frames the back item had
// produced when it arrived. Gives each frame back. Called on the mixer thread.
class Collector {
public:
    explicit Collector(TestCommon& common) : m_common(common) {}

    static bool hook(void* data, int len, void* self) {
        return static_cast<Collector*>(self)->take(static_cast<GXMemNode*>(data), len);
    }

    std::atomic<int>* produced = nullptr;

    bool waitFor(size_t frames) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kBound, [&] { return m_stamps.size() >= frames; });
    }
    std::vector<quint32> stamps() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_stamps;
    }
    std::vector<int> producedAtDelivery() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_produced;
    }
    bool lengthsRight() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lengthsRight;
    }

private:
    bool take(GXMemNode* node, int len) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stamps.push_back(Frames::stampOf(node));
            m_produced.push_back(produced ? produced->load() : -1);
            m_lengthsRight = m_lengthsRight && len == kW * kH * 4 && node->used == len;
        }
        m_changed.notify_all();
        m_common.gx_free(node, 2);
        return true;
    }

    TestCommon& m_common;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<quint32> m_stamps;
    std::vector<int> m_produced;
    bool m_lengthsRight = true;
};

class MixVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_mixer.m_host = &m_host;
        m_mixer.m_common = &m_common;
        m_mixer.m_log = &m_log;
        m_mixer.init();
        m_host.add("KSMixVideo", &m_mixer);
        m_common.setGlobalVar("SettingWidget/fps", 25);
        int size[2] = {kW, kH};
        m_host.send_msg("KSMixVideo", "INIT_MIX", size);
        // Like the screen item: each request lets one more frame through "SET_BACK".
        m_back.onGrab = [this] { handOver(); };
        m_collector.produced = &m_produced;
        m_mixer.setRoomCheck([this] { return m_room.load(); });
    }

    void handOver() {
        GXMemNode* frame = Frames::make(m_common, kW, kH, 0x101010);
        Frames::stamp(frame, m_produced.load() + 1);
        ++m_produced;
        m_host.send_msg("KSMixVideo", "SET_BACK", frame);
    }

    void startWithCollector() {
        m_mixer.capture_init();
        m_mixer.m_dataCallback = &Collector::hook;
        m_mixer.m_callbackContext = &m_collector;
        m_host.send_msg("KSMixVideo", "ADD_ITEM", &m_back);
        m_mixer.start(nullptr);
    }

    TestCommon m_common;
    TestLog m_log;
    BusHost m_host;
    MixImages m_images;
    FakeItem m_back{"back", QRectF(0, 0, kW, kH), 0x00ffff, QSize(kW, kH), true};
    std::atomic<int> m_produced{0};
    std::atomic<bool> m_room{true};  // the encoder's answer
    Collector m_collector{m_common};
    MixVideo m_mixer{m_images};  // last: its thread is joined before the rest goes
};

TEST_F(MixVideoTest, DeliversEachFrameInTheTickThatAskedForIt) {
    startWithCollector();
    ASSERT_TRUE(m_collector.waitFor(20));
    m_mixer.stop();

    const std::vector<quint32> stamps = m_collector.stamps();
    const std::vector<int> produced = m_collector.producedAtDelivery();
    for (size_t i = 0; i < stamps.size(); ++i) {
        ASSERT_EQ(stamps[i], i + 1) << "frames leave in the order they came";
        // No frame waits behind another: the one asked for is the one handed on.
        ASSERT_EQ(produced[i], int(i) + 1);
    }
    EXPECT_TRUE(m_collector.lengthsRight());
    // One grab per frame handed on, and one preview repaint per frame.
    EXPECT_EQ(m_host.count("TZGraphicsView UPDATE_SCENE"), m_back.grabs.load());
    EXPECT_EQ(m_back.grabs.load(), m_produced.load());
    EXPECT_EQ(m_mixer.framesGrabbed(), m_back.grabs.load());
    EXPECT_EQ(m_images.queuedCount(), 0);
    EXPECT_EQ(m_common.outstanding(), 0);
}

// While the encoder has no room nothing is grabbed: each tick is counted as skipped, and the
// counts are published when the mixer stops.
TEST_F(MixVideoTest, BusyEncoderSkipsTicksWithoutGrabbing) {
    m_room.store(false);
    startWithCollector();
    while (m_mixer.framesSkippedBusy() < 5)
        QThread::msleep(10);
    EXPECT_EQ(m_back.grabs.load(), 0);
    m_room.store(true);
    ASSERT_TRUE(m_collector.waitFor(3));
    m_mixer.stop();
    EXPECT_EQ(m_common.globalVar(MixVideo::kGrabbedVar).toInt(), m_back.grabs.load());
    EXPECT_GE(m_common.globalVar(MixVideo::kSkippedBusyVar).toInt(), 5);
    EXPECT_EQ(m_common.globalVar(MixVideo::kSkippedLateVar).toInt(), m_mixer.framesSkippedLate());
    EXPECT_EQ(m_common.outstanding(), 0);
}

// A grab that takes three tick intervals (40 ms each at 25 fps) overruns the next ticks: they
// are skipped and counted, not made up with a burst of grabs afterwards.
TEST_F(MixVideoTest, TicksOverrunByASlowGrabAreSkippedNotMadeUp) {
    m_back.onGrab = [this] {
        QThread::msleep(120);
        handOver();
    };
    startWithCollector();
    ASSERT_TRUE(m_collector.waitFor(6));
    m_mixer.stop();
    const int grabs = m_back.grabs.load();
    EXPECT_EQ(m_mixer.framesGrabbed(), grabs);
    // Each grab after the first overran at least two ticks.
    EXPECT_GE(m_mixer.framesSkippedLate(), 2 * (grabs - 1));
    EXPECT_EQ(m_mixer.framesSkippedBusy(), 0);
    EXPECT_EQ(m_common.outstanding(), 0);
}

struct TickCase {
    std::int64_t n;
    int fps;
    std::int64_t expected;
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

// The n-th tick is computed from the start, never by adding a rounded interval: at 30 fps the
// 30th tick is exactly one second on, however long the run.
TEST_P(Ticks, AreTheStartPlusNOverTheRate) {
    EXPECT_EQ(MixVideo::tickNs(5, GetParam().n, GetParam().fps), 5 + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ticks,
                         ::testing::Values(TickCase{1, 30, 33333333}, TickCase{30, 30, 1000000000},
                                           TickCase{108000, 30, 3600000000000},
                                           TickCase{7, 60, 116666666}, TickCase{0, 25, 0}));

TEST_F(MixVideoTest, PausedMixerAsksForNothingUntilResumed) {
    std::mutex lock;
    std::condition_variable grabbed;
    m_back.onGrab = [&] {
        handOver();
        if (m_back.grabs.load() == 5)
            m_mixer.pause();  // seen by the loop's next turn, on this same thread
        grabbed.notify_all();
    };
    startWithCollector();
    {
        std::unique_lock<std::mutex> wait(lock);
        ASSERT_TRUE(grabbed.wait_for(wait, kBound, [&] { return m_back.grabs.load() >= 5; }));
    }
    // Long enough for many request cycles had the pause been ignored.
    QThread::msleep(300);
    EXPECT_EQ(m_back.grabs.load(), 5);

    m_mixer.resume();
    {
        std::unique_lock<std::mutex> wait(lock);
        ASSERT_TRUE(grabbed.wait_for(wait, kBound, [&] { return m_back.grabs.load() >= 8; }));
    }
    m_mixer.stop();
    EXPECT_EQ(m_common.outstanding(), 0);
}

TEST_F(MixVideoTest, WithoutTheFrameRateSettingTheThreadLogsAndEnds) {
    TestCommon unset;
    m_mixer.m_common = &unset;
    startWithCollector();
    ASSERT_TRUE(m_mixer.wait(60000));
    EXPECT_TRUE(m_log.contains("ERROR|readFramesPerSecond|SettingWidget/fps is not set ..."))
        << m_log.lines().join('\n').toStdString();
    EXPECT_EQ(m_back.grabs.load(), 0);
    EXPECT_TRUE(m_collector.stamps().empty());
    m_mixer.m_common = &m_common;
}

TEST_F(MixVideoTest, WithoutDataCallbackFramesGoBackToThePool) {
    std::mutex lock;
    std::condition_variable grabbed;
    m_back.onGrab = [&] {
        handOver();
        grabbed.notify_all();
    };
    m_host.send_msg("KSMixVideo", "ADD_ITEM", &m_back);
    m_mixer.start(nullptr);
    {
        std::unique_lock<std::mutex> wait(lock);
        ASSERT_TRUE(grabbed.wait_for(wait, kBound, [&] { return m_back.grabs.load() >= 10; }));
    }
    m_mixer.stop();
    EXPECT_EQ(m_common.outstanding(), 0);
}

TEST_F(MixVideoTest, FramesHandedOverBeforeTheThreadRunsGoBackAtStop) {
    m_host.send_msg("KSMixVideo", "ADD_ITEM", &m_back);
    handOver();
    handOver();
    EXPECT_EQ(m_images.queuedCount(), 1);
    m_mixer.stop();
    EXPECT_EQ(m_common.outstanding(), 0);
}

struct MessageCase {
    const char* name;
    const char* message;
    bool backItem;
    bool nullPayload;
    QStringList sent;
    int itemsAfter;
};

class MixVideoMessages : public MixVideoTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MixVideoMessages, SendsWhatTheSceneNeedsAndKeepsTheList) {
    const MessageCase c = GetParam();
    FakeItem overlay("overlay", QRectF(0, 0, 2, 2), 0xff0000);
    FakeItem& item = c.backItem ? m_back : overlay;
    if (qstrcmp(c.message, "REMOVE_ITEM") == 0) {
        m_images.addIItem(&item);
        m_images.addIItem(&item);
    }
    m_host.clear();
    EXPECT_TRUE(m_mixer.recv_msg(c.message, c.nullPayload ? nullptr : &item));
    EXPECT_EQ(m_host.messages(), c.sent);
    EXPECT_EQ(m_images.items().size(), c.itemsAfter);
    m_images.removeIItem(&overlay);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixVideoMessages,
    ::testing::Values(
        MessageCase{"addBackItem", "ADD_ITEM", true, false,
                    {"KSControlBar START_PREVIEW", "TZGraphicsView ADD_ITEM"}, 1},
        MessageCase{"addOverlay", "ADD_ITEM", false, false,
                    {"KSControlBar START_PREVIEW", "TZGraphicsView ADD_ITEM", "TZMain SHOW_NORMAL"},
                    1},
        MessageCase{"addNothing", "ADD_ITEM", false, true, {}, 0},
        MessageCase{"removeTwiceAdded", "REMOVE_ITEM", false, false, {"TZGraphicsView REMOVE_ITEM"},
                    0},
        MessageCase{"removeNothing", "REMOVE_ITEM", false, true, {}, 2},
        MessageCase{"unknown", "SOMETHING_ELSE", false, false, {}, 0}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

}  // namespace
