// The screen item and the video mixer as the program runs them: the real plug-ins on a private
// Xvfb with the paint client's window on it, frames followed from the X server to the data
// callback that the encode plug-in would install, and every video node back in its pool after
// "STOP".
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QThread>
#include <QStyleOptionGraphicsItem>
#include <QGraphicsItem>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "FakeSkins.h"
#include "ICaptureBase.h"
#include "IItem.h"
#include "LoadedPipeline.h"
#include "MemBlock/GXMemPool.h"
#include "PaintClient.h"
#include "TestDisplay.h"
#include "WaitUntil.h"
#include "XvfbEnvironment.h"

namespace {

constexpr int kBoundMs = 60000;  // only against a broken pipeline

// The client's window at (300, 200), 240 × 180, captured with a 20-pixel margin.
constexpr int kClientX = 300, kClientY = 200, kClientW = 240, kClientH = 180;
const QRect kMovieRect(QPoint(280, 180), QPoint(579, 419));  // 300 × 240
// Frame positions of the client's quadrants and of its counter block.
constexpr int kRedX = 50, kRedY = 50, kGreenX = 220, kGreenY = 50;
constexpr int kBlueX = 50, kBlueY = 170, kWhiteX = 220, kWhiteY = 170;
constexpr int kCounterX = 140, kCounterY = 110;

struct FrameFacts {
    bool lengthRight = false;
    QRgb red = 0, green = 0, blue = 0, white = 0, counter = 0, probe = 0;
    bool hasCursorColour = false;
};

// The encode plug-in's place: the mixer's data callback. Notes what each frame holds and gives
// the node back through the common services. Runs on the mixer thread.
class FrameSink {
public:
    FrameSink(ICommon& common, int width, int height, QPoint probe = {})
        : m_common(common), m_width(width), m_height(height), m_probe(probe) {}

    static bool hook(void* data, int len, void* self) {
        static_cast<FrameSink*>(self)->take(static_cast<GXMemNode*>(data), len);
        return true;
    }
    std::vector<FrameFacts> frames() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames.size();
    }

private:
    QRgb at(const GXMemNode* node, int x, int y) const {
        quint32 pixel;
        std::memcpy(&pixel, node->data + (size_t(y) * m_width + x) * 4, 4);
        return pixel & 0xffffff;
    }
    void take(GXMemNode* node, int len) {
        FrameFacts facts;
        facts.lengthRight = len == m_width * m_height * 4 && node->used == len;
        if (facts.lengthRight) {
            if (m_width > kWhiteX && m_height > kWhiteY) {
                facts.red = at(node, kRedX, kRedY);
                facts.green = at(node, kGreenX, kGreenY);
                facts.blue = at(node, kBlueX, kBlueY);
                facts.white = at(node, kWhiteX, kWhiteY);
                facts.counter = at(node, kCounterX, kCounterY);
            }
            facts.probe = at(node, m_probe.x(), m_probe.y());
            for (int i = 0; i < m_width * m_height && !facts.hasCursorColour; ++i)
                facts.hasCursorColour = at(node, i % m_width, i / m_width) ==
                                        PaintClient::kCursorColour;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_frames.push_back(facts);
        }
        m_common.gx_free(node, 2);
    }

    ICommon& m_common;
    const int m_width;
    const int m_height;
    const QPoint m_probe;
    std::mutex m_lock;
    std::vector<FrameFacts> m_frames;
};

class ScreenPipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The plug-ins are process-wide singletons holding pointers into the harness.
        if (!s_pipeline)
            s_pipeline = new LoadedPipeline;
    }

    void SetUp() override {
        ASSERT_TRUE(s_pipeline->loaded()) << s_pipeline->error().toStdString();
        ASSERT_TRUE(m_client.ready());
        m_display.warpPointer(1000, 900);  // away from the capture unless a test moves it
        common().setGlobalVar("SettingWidget/fps", 25);
        common().setGlobalVar("SettingWidget/isMouse", false);
        bus().clear();
    }

    void TearDown() override {
        // Whatever happened: the grabber joined, the mixer joined, the frames home.
        item()->recv_msg("STOP", nullptr);
        mixer()->stop();
    }

    static TestCommon& common() { return s_pipeline->common(); }
    static BusHost& bus() { return s_pipeline->bus(); }
    static ICaptureBase* mixer() { return s_pipeline->mixer(); }
    static IBase* item() { return s_pipeline->item(); }

    void startCapture(const QRect& movieRect, FrameSink& sink) {
        common().setGlobalVar("MovieRect", movieRect);
        // As the program does: the screen item starts on "START", the mixer when recording does.
        ASSERT_TRUE(item()->recv_msg("START", nullptr));
        mixer()->capture_init();
        mixer()->m_dataCallback = &FrameSink::hook;
        mixer()->m_callbackContext = &sink;
        mixer()->start(nullptr);
    }

    // Runs the GUI event loop (the item's first-frame slots need it) until done() (bounded).
    static bool runUntil(const std::function<bool()>& done) { return waitUntil(done, kBoundMs); }

    void stopAndExpectEveryNodeHome() {
        EXPECT_TRUE(item()->recv_msg("STOP", nullptr));
        mixer()->stop();
        EXPECT_EQ(common().outstanding(), 0);
    }

    static LoadedPipeline* s_pipeline;
    PaintClient m_client{kClientX, kClientY, kClientW, kClientH};
    TestDisplay m_display;
};

LoadedPipeline* ScreenPipeline::s_pipeline = nullptr;

// Declared first: the once-per-process "STOP_PREVIEW" belongs to the first capture.
TEST_F(ScreenPipeline, FramesCarryTheClientsPictureAndComeHomeAfterStop) {
    FrameSink sink(common(), kMovieRect.width(), kMovieRect.height());
    startCapture(kMovieRect, sink);
    ASSERT_TRUE(runUntil([&] {
        return sink.count() >= 15 && bus().messages().contains("TZMain SHOW_MAINWINDOW");
    }));
    stopAndExpectEveryNodeHome();

    const std::vector<FrameFacts> frames = sink.frames();
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(frames[i].lengthRight);
        EXPECT_EQ(frames[i].red, PaintClient::kRed);
        EXPECT_EQ(frames[i].green, PaintClient::kGreen);
        EXPECT_EQ(frames[i].blue, PaintClient::kBlue);
        EXPECT_EQ(frames[i].white, PaintClient::kWhite);
        EXPECT_FALSE(frames[i].hasCursorColour);
        // The client counts up: frames arrive in the order they were grabbed.
        if (i > 0) {
            EXPECT_GE(frames[i].counter, frames[i - 1].counter);
        }
    }
    EXPECT_GT(frames.back().counter, frames.front().counter) << "the picture is live";

    const QStringList sent = bus().messages();
    const int hidden = sent.indexOf("TZMain HIDE_MAINWINDOW");
    ASSERT_GE(hidden, 0);
    EXPECT_GT(sent.indexOf("TZMain SHOW_MAINWINDOW"), hidden);
    EXPECT_EQ(sent.count("TZMain SHOW_MAINWINDOW"), 1) << "shown once, after the first frame";
    EXPECT_EQ(sent.count("KSControlBar STOP_PREVIEW"), 1);
    EXPECT_GT(sent.count("TZGraphicsView UPDATE_SCENE"), 0);
    EXPECT_TRUE(s_pipeline->log().lines().filter("ERROR").isEmpty())
        << s_pipeline->log().lines().join('\n').toStdString();
}

TEST_F(ScreenPipeline, RectangleBeyondTheScreenGivesFramesBlackOutsideIt) {
    // 300 × 200 from (1800, 1000): 120 × 80 of it on the 1920 × 1080 screen.
    const QRect beyond(QPoint(1800, 1000), QPoint(2099, 1199));
    FrameSink sink(common(), beyond.width(), beyond.height(), QPoint(250, 150));
    startCapture(beyond, sink);
    ASSERT_TRUE(runUntil([&] { return sink.count() >= 5; }));
    stopAndExpectEveryNodeHome();

    // The previous capture was taken out of the mixer before this one announced its size.
    const QStringList sent = bus().messages();
    EXPECT_GE(sent.indexOf("KSMixVideo REMOVE_ITEM"), 0);
    EXPECT_LT(sent.indexOf("KSMixVideo REMOVE_ITEM"), sent.indexOf("KSMixVideo INIT_MIX"));
    EXPECT_EQ(sent.count("KSControlBar STOP_PREVIEW"), 0) << "only after the first capture";
    for (const FrameFacts& facts : sink.frames()) {
        ASSERT_TRUE(facts.lengthRight);
        EXPECT_EQ(facts.probe, 0u) << "off the screen is black";
    }
}

TEST_F(ScreenPipeline, CursorIsDrawnOnlyWhileTheSettingAsksForIt) {
    common().setGlobalVar("SettingWidget/isMouse", true);
    FrameSink sink(common(), kMovieRect.width(), kMovieRect.height());
    startCapture(kMovieRect, sink);
    m_display.warpPointer(kClientX + 50, kClientY + 40);  // over the client: a yellow square
    ASSERT_TRUE(runUntil([&] {
        const std::vector<FrameFacts> frames = sink.frames();
        return !frames.empty() && frames.back().hasCursorColour;
    }));

    // As the encode plug-in does on "INIT": the receiver reads the setting itself.
    common().setGlobalVar("SettingWidget/isMouse", false);
    ASSERT_TRUE(item()->recv_msg("GRAB_MOUSE", nullptr));
    // Up to three frames were grabbed before the change (two queued, one at the gate).
    const size_t seen = sink.count();
    ASSERT_TRUE(runUntil([&] { return sink.count() >= seen + 8; }));
    stopAndExpectEveryNodeHome();
    const std::vector<FrameFacts> frames = sink.frames();
    for (size_t i = seen + 4; i < frames.size(); ++i) {
        EXPECT_FALSE(frames[i].hasCursorColour) << i;
    }
}

// The preview as the view shows it at 40 %: the picture is kept at half the captured size once
// it has been painted that small, and each painted picture shows the client's quadrants where
// they are on the screen, in their colours, and a live counter.
TEST_F(ScreenPipeline, PreviewShowsTheCapturedAreaAtTheSizeTheViewPaintsIt) {
    // The item keeps the pointer until its next capture; never freed, since its window must not
    // outlive the application object.
    static FakeSkinManager& skins = *new FakeSkinManager;
    skins.mainWindow.show();
    ASSERT_TRUE(item()->recv_msg("SKIN_MANAGER", &skins));
    bool on = true;
    ASSERT_TRUE(item()->recv_msg("SWITCH_PREVIEW", &on));
    FrameSink sink(common(), kMovieRect.width(), kMovieRect.height());
    startCapture(kMovieRect, sink);

    IItem* screen = dynamic_cast<IItem*>(item());
    ASSERT_NE(screen, nullptr);
    constexpr double kScale = 0.4;
    const QSize shown(qRound(kMovieRect.width() * kScale), qRound(kMovieRect.height() * kScale));
    const auto paintPreview = [&] {
        QImage view(shown, QImage::Format_RGB32);
        view.fill(Qt::black);
        QPainter painter(&view);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(kScale, kScale);
        QStyleOptionGraphicsItem option;
        screen->item()->paint(&painter, &option, nullptr);
        return view;
    };
    const auto near = [](QRgb got, unsigned want) {
        return std::abs(qRed(got) - qRed(want)) <= 8 && std::abs(qGreen(got) - qGreen(want)) <= 8 &&
               std::abs(qBlue(got) - qBlue(want)) <= 8;
    };
    const auto at = [&](const QImage& view, int frameX, int frameY) {
        return view.pixel(qRound(frameX * kScale), qRound(frameY * kScale));
    };

    // Painted as each frame comes, until the counter has moved on a shrunk picture.
    QImage first, last;
    ASSERT_TRUE(runUntil([&] {
        // The first paint sets the size; a half-size picture holds a frame written at that size.
        if (screen->image()->size() != kMovieRect.size() / 2) {
            paintPreview();
            return false;
        }
        const QImage view = paintPreview();
        if (first.isNull())
            first = view;
        last = view;
        return at(first, kCounterX, kCounterY) != at(last, kCounterX, kCounterY);
    }));
    stopAndExpectEveryNodeHome();
    skins.mainWindow.hide();
    item()->recv_msg("SKIN_MANAGER", nullptr);

    for (const QImage& view : {first, last}) {
        EXPECT_TRUE(near(at(view, kRedX, kRedY), PaintClient::kRed));
        EXPECT_TRUE(near(at(view, kGreenX, kGreenY), PaintClient::kGreen));
        EXPECT_TRUE(near(at(view, kBlueX, kBlueY), PaintClient::kBlue));
        EXPECT_TRUE(near(at(view, kWhiteX, kWhiteY), PaintClient::kWhite));
        EXPECT_TRUE(near(at(view, 5, 5), 0)) << "the margin around the client is the black root";
    }
}

TEST_F(ScreenPipeline, StopWhileTheGrabberWaitsAtTheGateEndsIt) {
    FrameSink sink(common(), kMovieRect.width(), kMovieRect.height());
    common().setGlobalVar("MovieRect", kMovieRect);
    // One request and no mixer thread: the first frame goes through, then the grabber waits at
    // the gate before it reads the screen again.
    dynamic_cast<IItem*>(item())->grab_image();
    const int takenBefore = common().taken();
    ASSERT_TRUE(item()->recv_msg("START", nullptr));
    ASSERT_TRUE(runUntil([&] { return bus().count("KSMixVideo SET_BACK") >= 1; }));
    QThread::msleep(200);  // time for a grab that should not happen

    EXPECT_TRUE(item()->recv_msg("STOP", nullptr));  // returns once the grabber has ended
    EXPECT_EQ(bus().count("KSMixVideo SET_BACK"), 1) << "nothing is grabbed without a request";
    EXPECT_EQ(common().taken(), takenBefore + 1);
    mixer()->stop();
    EXPECT_EQ(common().outstanding(), 0);
    EXPECT_TRUE(sink.frames().empty());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
