// The grabber thread with a grabber that fails to open, ends by itself or waits for the desktop:
// the owner hears of a failure or an end exactly once, never of a stop it asked for, and stop()
// never hangs on a grabber still asking the desktop. Also the choice between the grabbers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "CaptureChoice.h"
#include "CaptureScreen.h"
#include "MemBlock/GXMemPool.h"

namespace {

// Each frame node is kW*kH*4 = 8192 bytes, which is what frameBytes() asks the pool for.
constexpr int kW = 64, kH = 32;

// A grabber whose set-up and source the test decides. Any thread (atomics only).
class FakeGrabber : public ScreenGrabber {
public:
    // Works opens at once and Fails refuses. WaitsForInterrupt blocks in open() until interrupt()
    // and then reports failure.
    enum class Open { Works, Fails, WaitsForInterrupt };
    FakeGrabber(Open open, int framesBeforeEnd) : m_open(open), m_framesLeft(framesBeforeEnd) {}

    bool open() override {
        if (m_open == Open::WaitsForInterrupt) {
            // This polls every 5 ms, and only interrupt() from another thread ends the loop. A
            // stop() that never interrupts therefore hangs here.
            while (!m_interrupted.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
        }
        return m_open == Open::Works;
    }
    GXMemNode* grabEx() override {
        // fetch_sub returns the old value. With framesBeforeEnd 5, calls see 5..1 and grab, while
        // the sixth sees 0 and ends. Every later call also ends, since the count keeps falling.
        if (m_framesLeft.fetch_sub(1) <= 0) {
            m_ended.store(true);
            return nullptr;
        }
        // The node comes from whatever source the capture installed through setNodeSource(). A
        // null node is passed on unstamped.
        GXMemNode* node = m_take(frameBytes());
        if (node)
            node->captureNs = gx_monotonic_ns();
        return node;
    }
    void setNodeSource(NodeTake take, NodeGiveBack giveBack) override {
        m_take = std::move(take);
        m_giveBack = std::move(giveBack);
    }
    void setGrabMouse(bool) override {}
    bool grabMouse() const override { return false; }
    // Only Fails reports not ready; a waiting open still counts as ready.
    bool isReady() const override { return m_open != Open::Fails; }
    std::string errorText() const override {
        // An ended source wins over a refused open. A grabber that neither failed nor ended has no
        // error text.
        return m_ended.load() ? "the source ended" : m_open == Open::Fails ? "refused" : "";
    }
    bool ended() const override { return m_ended.load(); }
    void interrupt() override { m_interrupted.store(true); }
    int x() const override { return 0; }
    int y() const override { return 0; }
    int width() const override { return kW; }
    int height() const override { return kH; }
    int frameBytes() const override { return kW * kH * 4; }

private:
    Open m_open;
    std::atomic<int> m_framesLeft;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_interrupted{false};
    NodeTake m_take;
    NodeGiveBack m_giveBack;
};

class GrabberEndTest : public ::testing::Test {
protected:
    void start(FakeGrabber::Open open, int framesBeforeEnd) {
        // Allocation and freeing both go through m_pool, the same pool onFrame() gives each frame
        // back to.
        m_capture.setNodeSource([this](int len) { return m_pool.gx_malloc(len); },
                                [this](GXMemNode* node) { m_pool.gx_free(node); });
        // The five geometry and mouse arguments are ignored. Each call makes a fresh grabber with
        // this test's open mode and frame count.
        m_capture.setGrabberFactory([open, framesBeforeEnd](int, int, int, int, bool) {
            return std::make_unique<FakeGrabber>(open, framesBeforeEnd);
        });
        // Frames reach onFrame() with this fixture as context. Ends are appended under m_lock,
        // which ends() also takes when it reads them from the test thread.
        m_capture.m_dataCallback = &GrabberEndTest::onFrame;
        m_capture.m_callbackContext = this;
        m_capture.m_onGrabberEnd = [this](const std::string& why) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ends.push_back(why);
        };
        // The geometry matches what FakeGrabber reports for its position and size.
        m_capture.capture_init(0, 0, kW, kH, 25, false);
        m_capture.start(nullptr);
    }
    bool waitUntilStopped() {
        // This polls up to 400 times at 5 ms, about 2 s, and returns whether the run stopped by
        // itself.
        for (int i = 0; i < 400 && m_capture.running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !m_capture.running();
    }
    std::vector<std::string> ends() {
        // A copy is returned so the assertions run without holding the lock.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ends;
    }
    // Each frame is counted and given back to the pool at once, so a long run never drains it.
    // Returning true matches GatedConsumer's default.
    static bool onFrame(void* node, int, void* context) {
        auto* self = static_cast<GrabberEndTest*>(context);
        self->m_frames.fetch_add(1);
        self->m_pool.gx_free(static_cast<GXMemNode*>(node));
        return true;
    }

    GXMemPool m_pool;
    std::atomic<int> m_frames{0};
    std::mutex m_lock;
    std::vector<std::string> m_ends;  // under m_lock
    CaptureScreen m_capture;  // last: joined before the rest goes
};

TEST_F(GrabberEndTest, AGrabberThatCannotOpenIsReportedOnceAndGrabsNothing) {
    // The run ends without the test's help. stop() then meets an already stopped capture, and
    // exactly one "refused" report with no frames is expected.
    start(FakeGrabber::Open::Fails, 100);
    ASSERT_TRUE(waitUntilStopped());
    m_capture.stop();
    EXPECT_EQ(ends(), std::vector<std::string>{"refused"});
    EXPECT_EQ(m_frames.load(), 0);
}

TEST_F(GrabberEndTest, ASourceThatEndsEndsTheRunAndIsReportedOnce) {
    // Five frames pass, the sixth grab ends the source, and that end is reported once with the
    // grabber's error text.
    start(FakeGrabber::Open::Works, 5);
    ASSERT_TRUE(waitUntilStopped()) << "the loop went on after the source ended";
    m_capture.stop();
    EXPECT_EQ(m_frames.load(), 5);
    EXPECT_EQ(ends(), std::vector<std::string>{"the source ended"});
}

TEST_F(GrabberEndTest, StopDuringAWaitingOpenReturnsAndReportsNothing) {
    start(FakeGrabber::Open::WaitsForInterrupt, 0);
    // The 50 ms gives the grabber thread time to get into the blocking open() before stop() is
    // called.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_capture.stop();  // hangs here when stop() does not interrupt the grabber
    EXPECT_FALSE(m_capture.running());
    EXPECT_TRUE(ends().empty()) << "a stop the owner asked for is no failure";
}

TEST_F(GrabberEndTest, StopWhileGrabbingReportsNothing) {
    // With 1 << 30 frames the source never ends during the test. The loop waits up to about 2 s
    // for three frames.
    start(FakeGrabber::Open::Works, 1 << 30);
    for (int i = 0; i < 400 && m_frames.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_capture.stop();
    EXPECT_GE(m_frames.load(), 3);
    EXPECT_TRUE(ends().empty());
}

struct ChoiceCase {
    // These are the four inputs handed to choose() in order: the command-line value, the setting,
    // the Wayland display and the session type.
    const char *commandLine, *setting, *waylandDisplay, *sessionType;
    CaptureChoice::Kind kind;
    const char* log;
};

class CaptureChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(CaptureChoiceTest, PicksAndLogsTheGrabber) {
    const ChoiceCase& row = GetParam();
    const CaptureChoice choice = CaptureChoice::choose(
        QString::fromLatin1(row.commandLine), QString::fromLatin1(row.setting),
        QByteArray(row.waylandDisplay), QByteArray(row.sessionType));
    EXPECT_EQ(choice.kind, row.kind);
    EXPECT_EQ(choice.logLine().toStdString(), row.log);
}

using Kind = CaptureChoice::Kind;
// The command line wins over the setting, and an x11 or portal setting wins over the session. An
// empty or "auto" setting falls back to the session: a Wayland display or session type "wayland"
// picks portal, and anything else, including all empty, picks x11.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureChoiceTest,
    ::testing::Values(
        ChoiceCase{"", "", "", "", Kind::X11, "screen capture: x11 (X11 session)"},
        ChoiceCase{"", "", "", "x11", Kind::X11, "screen capture: x11 (X11 session)"},
        ChoiceCase{"", "", "wayland-0", "", Kind::Portal, "screen capture: portal (Wayland session)"},
        ChoiceCase{"", "", "", "wayland", Kind::Portal, "screen capture: portal (Wayland session)"},
        ChoiceCase{"", "x11", "wayland-0", "wayland", Kind::X11, "screen capture: x11 (setting)"},
        ChoiceCase{"", "portal", "", "x11", Kind::Portal, "screen capture: portal (setting)"},
        ChoiceCase{"", "auto", "wayland-0", "", Kind::Portal, "screen capture: portal (Wayland session)"},
        ChoiceCase{"x11", "portal", "wayland-0", "", Kind::X11, "screen capture: x11 (--capture)"},
        ChoiceCase{"portal", "x11", "", "", Kind::Portal, "screen capture: portal (--capture)"}));

}  // namespace
