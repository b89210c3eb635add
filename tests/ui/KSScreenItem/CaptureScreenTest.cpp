// The grabber thread against a real X server: frames reach the data callback at the pace the
// callback allows, stop() ends a run even while the callback blocks, and the run ends by itself
// when it cannot go on.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "CaptureScreen.h"
#include "GatedConsumer.h"
#include "MemBlock/GXMemPool.h"
#include "PaintClient.h"
#include "TestDisplay.h"

namespace {

// The paint client's window at (200, 150), 200 × 160, captured with a 20-pixel margin; its red
// quadrant is at frame (40, 40).
constexpr int kX = 180, kY = 130, kW = 260, kH = 200;

// Frames from a real pool; counts the requests so a test can see grabs that did not happen.
class PoolSource {
public:
    GrabX11::NodeTake take() {
        return [this](int len) -> GXMemNode* {
            ++requests;
            return empty.load() ? nullptr : m_pool.gx_malloc(len);
        };
    }
    GrabX11::NodeGiveBack giveBack() {
        return [this](GXMemNode* node) { m_pool.gx_free(node); };
    }

    std::atomic<bool> empty{false};
    std::atomic<int> requests{0};

private:
    GXMemPool m_pool;
};

class CaptureScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_client.ready());
        m_display.warpPointer(1000, 900);  // away from the client unless a test moves it
        // Declared after the consumer and the pool: it is destroyed first, so its thread has
        // ended before what the thread uses goes away.
        m_capture = std::make_unique<CaptureScreen>();
        m_capture->setNodeSource(m_source.take(), m_source.giveBack());
        m_capture->m_dataCallback = &GatedConsumer::hook;
        m_capture->m_callbackContext = &m_consumer;
    }
    void TearDown() override {
        m_consumer.release(1000);  // no blocked callback may hold up the destructor
        m_capture.reset();
    }

    void startOn(int x, int y, int w, int h, bool grabMouse) {
        ASSERT_EQ(m_capture->capture_init(x, y, w, h, 25, grabMouse), 0);
        m_capture->start(nullptr);
    }

    PaintClient m_client{200, 150, 200, 160};
    TestDisplay m_display;
    PoolSource m_source;
    GatedConsumer m_consumer{kW, kH};
    std::unique_ptr<CaptureScreen> m_capture;
};

TEST_F(CaptureScreenTest, CallbackGetsExactlyTheFramesItReleases) {
    startOn(kX, kY, kW, kH, false);
    EXPECT_TRUE(m_capture->running());
    EXPECT_EQ(m_capture->rate(), 25);

    m_consumer.release(3);
    // Three frames through, the fourth already grabbed and waiting at the gate.
    ASSERT_TRUE(m_consumer.waitFor(4, 3));
    EXPECT_EQ(m_consumer.delivered(), 3);
    EXPECT_EQ(m_consumer.entered(), 4);
    EXPECT_TRUE(m_consumer.allLengthsRight());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_consumer.pixel(i, 40, 40), PaintClient::kRed);

    m_consumer.release(2);
    ASSERT_TRUE(m_consumer.waitFor(6, 5));
    EXPECT_EQ(m_consumer.delivered(), 5);
    EXPECT_TRUE(m_capture->running());
}

// stop() from another thread while the callback waits at the gate: it returns once the gate is
// opened, after exactly that one more frame.
TEST_F(CaptureScreenTest, StopCompletesWhenTheBlockedCallbackIsReleased) {
    startOn(kX, kY, kW, kH, false);
    m_consumer.release(1);
    ASSERT_TRUE(m_consumer.waitFor(2, 1));

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        m_capture->stop();
        stopped = true;
    });
    // Open the gate only once the stop request is out, or the loop would take another frame.
    for (int i = 0; i < 60000 && !m_capture->stopRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(m_capture->stopRequested());  // no ASSERT: the stopper thread must be joined
    EXPECT_FALSE(stopped.load()) << "stop() returned while the thread was still in the callback";
    m_consumer.release(1);
    stopper.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_TRUE(m_capture->isFinished());
    EXPECT_FALSE(m_capture->running());
    EXPECT_EQ(m_consumer.delivered(), 2);
    EXPECT_EQ(m_consumer.entered(), 2);
}

TEST_F(CaptureScreenTest, CallbackReturningFalseEndsTheRun) {
    startOn(kX, kY, kW, kH, false);
    m_consumer.setResult(false);
    m_consumer.release(5);
    ASSERT_TRUE(m_capture->wait(QDeadlineTimer(60000)));
    EXPECT_EQ(m_consumer.delivered(), 1);
    EXPECT_FALSE(m_capture->running());
    m_capture->stop();  // returns at once: nothing left to join
    EXPECT_EQ(m_consumer.entered(), 1);
}

// While paused the loop takes no buffers and grabs nothing; resume goes on, stop ends it.
TEST_F(CaptureScreenTest, PauseHoldsTheLoopUntilResumeOrStop) {
    startOn(kX, kY, kW, kH, false);
    ASSERT_TRUE(m_consumer.waitFor(1, 0));
    m_capture->pause();
    m_consumer.release(1);  // the frame in hand goes through, then the loop idles
    ASSERT_TRUE(m_consumer.waitFor(1, 1));
    const int requests = m_source.requests.load();
    // Longer than one paused turn of the loop: a loop that ignored pause would grab again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(m_source.requests.load(), requests);
    EXPECT_EQ(m_consumer.entered(), 1);
    EXPECT_TRUE(m_capture->running());

    m_capture->resume();
    ASSERT_TRUE(m_consumer.waitFor(2, 1));
    m_capture->pause();
    m_consumer.release(1);
    ASSERT_TRUE(m_consumer.waitFor(2, 2));
    m_capture->stop();  // while paused
    EXPECT_TRUE(m_capture->isFinished());
    EXPECT_EQ(m_consumer.delivered(), 2);
}

TEST_F(CaptureScreenTest, WithoutBuffersNothingIsGrabbedAndTheLoopRetries) {
    m_source.empty = true;
    startOn(kX, kY, kW, kH, false);
    for (int i = 0; i < 600 && m_source.requests.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(m_source.requests.load(), 3);
    EXPECT_EQ(m_consumer.entered(), 0);
    EXPECT_TRUE(m_capture->running());

    m_source.empty = false;  // buffers are back: frames flow again
    m_consumer.release(1);
    ASSERT_TRUE(m_consumer.waitFor(2, 1));
    EXPECT_EQ(m_consumer.pixel(0, 40, 40), PaintClient::kRed);
}

// The cursor setting reaches the grabber between frames: the frame already waiting at the gate
// keeps the cursor, the next one has none.
TEST_F(CaptureScreenTest, GrabMouseTakesEffectWithTheNextFrame) {
    m_display.warpPointer(250, 180);  // over the client's red quadrant, inside the capture
    startOn(kX, kY, kW, kH, true);
    m_consumer.release(1);
    ASSERT_TRUE(m_consumer.waitFor(2, 1));  // frame 2 is grabbed and waits
    m_capture->setGrabMouse(false);
    m_consumer.release(2);
    ASSERT_TRUE(m_consumer.waitFor(4, 3));
    EXPECT_TRUE(m_consumer.frameHolds(0, PaintClient::kCursorColour));
    EXPECT_TRUE(m_consumer.frameHolds(1, PaintClient::kCursorColour));
    EXPECT_FALSE(m_consumer.frameHolds(2, PaintClient::kCursorColour));
}

// A new capture_init on a running capture stops the old loop before its grabber goes.
TEST_F(CaptureScreenTest, CaptureInitWhileRunningStopsTheOldRunFirst) {
    startOn(kX, kY, kW, kH, false);
    ASSERT_TRUE(m_consumer.waitFor(1, 0));
    m_consumer.release(1000);  // the running loop must be able to reach its stop check
    ASSERT_EQ(m_capture->capture_init(kX, kY, kW, kH, 25, false), 0);
    EXPECT_TRUE(m_capture->isFinished());
    EXPECT_FALSE(m_capture->running());
    const int before = m_consumer.delivered();
    m_capture->start(nullptr);
    ASSERT_TRUE(m_consumer.waitFor(0, before + 2));
    EXPECT_TRUE(m_consumer.allLengthsRight());
}

TEST_F(CaptureScreenTest, RunEndsAtOnceWithoutACallback) {
    m_capture->m_dataCallback = nullptr;
    startOn(kX, kY, kW, kH, false);
    ASSERT_TRUE(m_capture->wait(QDeadlineTimer(60000)));
    EXPECT_FALSE(m_capture->running());
    EXPECT_EQ(m_source.requests.load(), 0) << "a frame was taken that nobody would consume";
}

TEST_F(CaptureScreenTest, RunEndsAtOnceWhenTheGrabberCannotWork) {
    {
        ScopedEnv display("DISPLAY", ":1999");
        ASSERT_EQ(m_capture->capture_init(kX, kY, kW, kH, 25, true), 0);
    }
    EXPECT_NE(m_capture->grabberError().find("cannot open X display"), std::string::npos)
        << m_capture->grabberError();
    m_capture->start(nullptr);
    ASSERT_TRUE(m_capture->wait(QDeadlineTimer(60000)));
    EXPECT_FALSE(m_capture->running());
    EXPECT_EQ(m_source.requests.load(), 0);
    EXPECT_EQ(m_consumer.entered(), 0);
}

TEST(CaptureScreenBareTest, ControlsBeforeCaptureInitAreHarmless) {
    CaptureScreen capture;
    capture.init();
    capture.setGrabMouse(true);
    EXPECT_NE(capture.grabberError(), "");
    capture.start(nullptr);  // no grabber: the run ends by itself
    ASSERT_TRUE(capture.wait(QDeadlineTimer(60000)));
    EXPECT_FALSE(capture.running());
    capture.stop();
}

}  // namespace
