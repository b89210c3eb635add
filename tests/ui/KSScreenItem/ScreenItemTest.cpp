// The screen item without an X server: its start sequence and messages, and its frame hook
// driven with synthetic frames (the grabber cannot reach a screen here, so the hook is called
// the way the grabber thread would call it).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRect>
#include <QStyleOptionGraphicsItem>
#include <QThread>
#include <future>
#include <vector>

#include "MemoryConfig.h"
#include "WaitUntil.h"
#include "BusHost.h"
#include "CaptureScreen.h"
#include "FakeSkins.h"
#include "Frames.h"
#include "IConfig.h"
#include "ScreenItem.h"
#include "TestCommon.h"
#include "TestLog.h"

namespace {

constexpr int kW = 8, kH = 6;
constexpr int kBoundMs = 60000;  // only against a broken build

// Frames the stand-in mixer took through "SET_BACK"; given back at the end. Any thread.
class TakenFrames {
public:
    int take(GXMemNode* node) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nodes.push_back(node);
        return 1;
    }
    int count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return int(m_nodes.size());
    }
    void giveBack(ICommon& common) {
        std::lock_guard<std::mutex> lock(m_lock);
        for (GXMemNode* node : m_nodes)
            common.gx_free(node, 2);
        m_nodes.clear();
    }

private:
    std::mutex m_lock;
    std::vector<GXMemNode*> m_nodes;
};

class ScreenItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_item.m_host = &m_host;
        m_item.m_common = &m_common;
        m_item.m_log = &m_log;
        m_item.m_config = &m_config;
        m_item.init();
        m_host.add("KSScreenItem", &m_item);
        m_host.addHandler("KSMixVideo", [this](const char* msg, void* payload) {
            if (qstrcmp(msg, "SET_BACK") == 0)
                return m_taken.take(static_cast<GXMemNode*>(payload));
            if (qstrcmp(msg, "INIT_MIX") == 0) {
                const int* size = static_cast<const int*>(payload);
                m_initMix.push_back(QSize(size[0], size[1]));
            }
            return 1;
        });
        m_item.recv_msg("SKIN_MANAGER", &m_skins);
    }
    void TearDown() override { m_taken.giveBack(m_common); }

    void publishRect(const QRect& rect) { m_common.setGlobalVar("MovieRect", rect); }

    // Runs the hook on a thread of its own, as the grabber does.
    std::future<bool> hookAsync(QRgb colour) {
        GXMemNode* frame = Frames::make(m_common, kW, kH, colour);
        // One turn of the grabber thread: the wait before the grab, then the hand-over.
        return std::async(std::launch::async, [this, frame] {
            CaptureScreen* capture = m_item.capture();
            if (capture && capture->m_beforeGrab && !capture->m_beforeGrab()) {
                m_common.gx_free(frame, 2);
                return false;
            }
            return ScreenItem::Hook_ScreenData(frame, frame->used, &m_item);
        });
    }
    bool hook(QRgb colour) { return hookAsync(colour).get(); }

    QRgb previewColour() { return m_item.previewSnapshot().pixel(1, 1) & 0xffffff; }
    // The view showing the item at its own size.
    void paintItem() {
        QImage surface(kW, kH, QImage::Format_RGB32);
        QPainter painter(&surface);
        QStyleOptionGraphicsItem option;
        m_item.paint(&painter, &option);
    }

    // Runs the event loop until `entry` was sent (bounded).
    bool waitForMessage(const QString& entry) {
        return waitUntil([&] { return m_host.messages().contains(entry); }, kBoundMs);
    }

    TestCommon m_common;
    TestLog m_log;
    MemoryConfig m_config;
    BusHost m_host;
    FakeSkinManager m_skins;
    TakenFrames m_taken;
    std::vector<QSize> m_initMix;
    ScreenItem m_item;  // last: its grabber is joined before the rest goes
};

TEST_F(ScreenItemTest, StartWithoutMovieRectLogsSendsTheSequenceAndBringsTheWindowBack) {
    EXPECT_TRUE(m_item.recv_msg("START", nullptr));
    EXPECT_TRUE(m_log.contains("ERROR|init_capture|MovieRect is not set ..."))
        << m_log.lines().join('\n').toStdString();
    EXPECT_EQ(m_host.messages(),
              (QStringList{"KSControlBar START_PREVIEW", "TZMain HIDE_MAINWINDOW",
                           "TZGraphicsView REMOVE_ALLITEMS", "KSMixVideo ADD_ITEM",
                           "TZGraphicsView SET_SCENE_RECT", "TZMain SHOW_MAINWINDOW"}));
    EXPECT_TRUE(m_initMix.empty());
    ASSERT_NE(m_item.capture(), nullptr);
    EXPECT_FALSE(m_item.capture()->grabber()) << "an unconfigured capture grabs nothing";
    EXPECT_FALSE(m_item.flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(m_item.flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_EQ(m_common.taken(), 0);
}

TEST_F(ScreenItemTest, SecondStartLeavesTheMixerBeforeTheNewSizeIsAnnounced) {
    publishRect(QRect(QPoint(10, 20), QPoint(10 + kW - 1, 20 + kH - 1)));
    m_item.recv_msg("START", nullptr);
    EXPECT_EQ(m_item.boundingRect(), QRectF(0, 0, kW, kH));
    EXPECT_EQ(m_item.captureRect(), QRect(10, 20, kW, kH));
    EXPECT_EQ(m_item.capture()->grabber()->width(), kW);
    EXPECT_EQ(m_item.capture()->grabber()->x(), 10);

    m_host.clear();
    publishRect(QRect(0, 0, 40, 30));
    m_item.recv_msg("START", nullptr);
    const QStringList sent = m_host.messages();
    const int removed = sent.indexOf("KSMixVideo REMOVE_ITEM");
    ASSERT_GE(removed, 0);
    EXPECT_LT(removed, sent.indexOf("KSMixVideo ADD_ITEM"));
    EXPECT_EQ(m_initMix, (std::vector<QSize>{QSize(kW, kH), QSize(40, 30)}));
    EXPECT_EQ(m_item.boundingRect(), QRectF(0, 0, 40, 30));
    EXPECT_EQ(m_item.previewSnapshot().size(), QSize(40, 30));
}

TEST_F(ScreenItemTest, GrabMouseNeedsTheSetting) {
    publishRect(QRect(0, 0, kW, kH));
    m_item.recv_msg("START", nullptr);
    ASSERT_TRUE(m_item.capture()->grabber()->grabMouse()) << "unset: the cursor is drawn";

    EXPECT_FALSE(m_item.recv_msg("GRAB_MOUSE", nullptr));
    EXPECT_TRUE(m_log.contains("ERROR|grabMouseSetting|SettingWidget/isMouse is not set ..."));
    EXPECT_TRUE(m_item.capture()->grabber()->grabMouse()) << "the capture keeps its setting";

    m_common.setGlobalVar("SettingWidget/isMouse", false);
    EXPECT_TRUE(m_item.recv_msg("GRAB_MOUSE", nullptr));
    EXPECT_FALSE(m_item.capture()->grabber()->grabMouse());

    // A capture made after the setting was published starts with it.
    m_item.recv_msg("START", nullptr);
    EXPECT_FALSE(m_item.capture()->grabber()->grabMouse());
}

// The only test of this program that shows a first frame: "STOP_PREVIEW" goes out once per
// process.
TEST_F(ScreenItemTest, GateLetsOneFramePerRequestAndThePreviewFollowsTheWindow) {
    constexpr QRgb kA = 0x112233, kB = 0x445566, kC = 0x778899, kD = 0xaabbcc;
    publishRect(QRect(0, 0, kW, kH));
    bool on = true;
    m_item.recv_msg("SWITCH_PREVIEW", &on);
    m_item.recv_msg("START", nullptr);

    // The gate starts open; the first frame reaches the preview though the window is hidden.
    EXPECT_TRUE(hook(kA));
    EXPECT_EQ(m_taken.count(), 1);
    EXPECT_EQ(previewColour(), kA);

    // The next frame waits at the gate until the mixer asks.
    std::future<bool> second = hookAsync(kB);
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(m_taken.count(), 1);
    m_item.grab_image();
    EXPECT_TRUE(second.get());
    EXPECT_EQ(m_taken.count(), 2);
    EXPECT_EQ(previewColour(), kA) << "hidden window: later frames are not copied";

    m_skins.mainWindow.show();
    m_item.grab_image();
    hook(kC);
    EXPECT_EQ(previewColour(), kA) << "not copied over a picture the view has not shown";
    paintItem();
    m_item.grab_image();
    hook(kC);
    EXPECT_EQ(previewColour(), kC);

    // A minimised window shows nothing: its preview lets its picture go and is not fed until
    // the window is back.
    m_skins.mainWindow.minimize();
    EXPECT_TRUE(m_item.previewSnapshot().isNull()) << "minimised window: the picture is let go";
    paintItem();
    m_item.grab_image();
    hook(kB);
    EXPECT_TRUE(m_item.previewSnapshot().isNull()) << "minimised window: frames are not copied";
    m_skins.mainWindow.show();
    m_item.grab_image();
    hook(kB);
    EXPECT_EQ(previewColour(), kB) << "restored window: the preview follows again";

    on = false;
    m_item.recv_msg("SWITCH_PREVIEW", &on);
    paintItem();
    m_item.grab_image();
    hook(kD);
    EXPECT_EQ(previewColour(), kB) << "preview off keeps the last frame copied";
    EXPECT_EQ(m_taken.count(), 7);

    // The first frame brings the main window back 100 ms later.
    ASSERT_TRUE(waitForMessage("TZGraphicsView RESIZE_EVENT"));
    QStringList sent = m_host.messages();
    const int resize = sent.indexOf("TZGraphicsView RESIZE_EVENT");
    EXPECT_EQ(sent.indexOf("TZMain SHOW_MAINWINDOW", resize), resize + 1);
    EXPECT_EQ(sent.indexOf("KSControlBar STOP_PREVIEW", resize), resize + 2);

    // A later capture's first frame comes unasked (the gate was closed by the last frame), shows
    // the window and leaves the preview on.
    m_host.clear();
    m_item.recv_msg("START", nullptr);
    std::future<bool> first = hookAsync(kA);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(first.get());
    ASSERT_TRUE(waitForMessage("TZGraphicsView RESIZE_EVENT"));
    EXPECT_EQ(m_host.count("KSControlBar STOP_PREVIEW"), 0);
}

TEST_F(ScreenItemTest, FrameThatNoMixerTookGoesBackToThePool) {
    BusHost lonely;
    m_item.m_host = &lonely;
    publishRect(QRect(0, 0, kW, kH));
    m_item.recv_msg("START", nullptr);
    EXPECT_TRUE(hook(0x123456));
    EXPECT_EQ(m_common.taken(), 1);
    EXPECT_EQ(m_common.outstanding(), 0);
}

TEST_F(ScreenItemTest, ImageIsACopyTheGrabberCannotChangeUnderTheCaller) {
    publishRect(QRect(0, 0, kW, kH));
    bool on = true;
    m_item.recv_msg("SWITCH_PREVIEW", &on);
    m_item.recv_msg("START", nullptr);
    hook(0x010203);
    QImage* held = m_item.image();
    m_skins.mainWindow.show();
    paintItem();
    m_item.grab_image();
    hook(0x040506);
    EXPECT_EQ(held->pixel(0, 0) & 0xffffff, 0x010203u);
    EXPECT_EQ(previewColour(), 0x040506u);
}

TEST_F(ScreenItemTest, FrameOfAnotherSizeIsNotCopiedIntoThePreview) {
    publishRect(QRect(0, 0, kW, kH));
    bool on = true;
    m_item.recv_msg("SWITCH_PREVIEW", &on);
    m_item.recv_msg("START", nullptr);
    GXMemNode* wide = Frames::make(m_common, kW * 4, kH, 0xff00ff);
    EXPECT_TRUE(ScreenItem::Hook_ScreenData(wide, wide->used, &m_item));
    EXPECT_NE(previewColour(), 0xff00ffu);
}

TEST_F(ScreenItemTest, NewNodeComesFromTheVideoPoolOfTheFirstItem) {
    // m_item is the process's first ScreenItem here (each test makes one and destroys it).
    GXMemNode* node = ScreenItem::newNode(1000);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->used, 1000);
    EXPECT_EQ(m_common.taken(), 1);
    m_common.gx_free(node, 2);
}

TEST(FrameGate, HoldsAtMostOnePermit) {
    FrameGate gate;
    gate.pass();  // starts open
    gate.open();
    gate.open();  // the second permit is lost
    gate.pass();
    EXPECT_FALSE(gate.isOpen());
    std::future<void> waiting = std::async(std::launch::async, [&] { gate.pass(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    gate.open();
    waiting.get();
    EXPECT_FALSE(gate.isOpen());
}

}  // namespace
