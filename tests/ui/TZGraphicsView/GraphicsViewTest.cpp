// The preview view: zoom, fitting, the placeholder, the repaint switch and messages sent from
// other threads.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "TestServices.h"
#include "DefaultItem.h"
#include "GraphicsView.h"
#include "ICommon.h"
#include "IItem.h"

namespace {

// A scene item that notes the thread it joins a scene on and whether it was deleted.
class TrackedItem : public QGraphicsRectItem {
public:
    explicit TrackedItem(const QRectF& rect) : QGraphicsRectItem(rect) {
        setBrush(QColor(90, 160, 220));
        setPen(Qt::NoPen);  // bounds exactly the rectangle, like a captured picture
    }
    ~TrackedItem() override {
        if (deleted)
            *deleted = true;
    }
    bool* deleted = nullptr;
    std::atomic<QThread*> sceneThread{nullptr};

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        if (change == ItemSceneHasChanged)
            sceneThread = QThread::currentThread();
        return QGraphicsRectItem::itemChange(change, value);
    }
};

// A scene item as a capture plug-in offers it.
class StubItem : public IItem {
public:
    explicit StubItem(const QRectF& rect) : m_item(new TrackedItem(rect)) {}
    ~StubItem() override {
        if (!m_item->scene())
            delete m_item;
    }
    void init() override {}
    QImage* image() override { return nullptr; }
    QGraphicsItem* item() override { return m_item; }
    IItem* iitem() override { return this; }
    QRectF rectFromScene() override { return m_item->sceneBoundingRect(); }
    void setRect(const QRect& rect) override { m_item->setRect(rect); }
    void start() override {}
    void stop() override {}
    TrackedItem* tracked() const { return m_item; }

private:
    TrackedItem* m_item;
};

// A view that notes the thread its scene repaints are requested on.
class ThreadNotingView : public GraphicsView {
public:
    std::atomic<QThread*> updateThread{nullptr};
    std::atomic<int> updates{0};
    void update_scence() override {
        updateThread = QThread::currentThread();
        ++updates;
        GraphicsView::update_scence();
    }
};

const double kStep = std::pow(1.25, 1.0 / 15.0);

void sendCtrlWheel(GraphicsView* view, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &event);
}

QRect mappedScene(GraphicsView* view) {
    return view->mapFromScene(QRectF(view->sceneRect().toRect())).boundingRect();
}

QRect viewportArea(GraphicsView* view) {
    return QRect(0, 0, view->viewport()->width(), view->viewport()->height());
}

class GraphicsViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(makeView()); }
    bool makeView() {
        view = std::make_unique<ThreadNotingView>();
        // Fixed viewport size while fitting: no scroll bars coming and going.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->resize(640, 400);
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }
    void setSceneRect(const QRectF& rect) {
        QRectF copy = rect;
        view->recv_msg("SET_SCENE_RECT", &copy);
    }
    void switchPreview(bool on) { view->recv_msg("SWITCH_PREVIEW", &on); }

    std::unique_ptr<ThreadNotingView> view;
};

}  // namespace

TEST_F(GraphicsViewTest, FifteenControlWheelNotchesZoomBy1_25) {
    for (int i = 0; i < 15; ++i)
        sendCtrlWheel(view.get(), 120, Qt::ControlModifier);
    EXPECT_NEAR(view->transform().m11(), 1.25, 1e-9);
    EXPECT_NEAR(view->transform().m22(), 1.25, 1e-9);
    EXPECT_EQ(view->zoomSteps(), 15);
    EXPECT_EQ(view->zoomValue(), 115.0);

    sendCtrlWheel(view.get(), -120, Qt::ControlModifier);
    EXPECT_NEAR(view->transform().m11(), 1.25 / kStep, 1e-9);
    EXPECT_EQ(view->zoomSteps(), 14);

    // Without Control the wheel scrolls and never zooms.
    sendCtrlWheel(view.get(), 120, Qt::NoModifier);
    EXPECT_NEAR(view->transform().m11(), 1.25 / kStep, 1e-9);
}

TEST_F(GraphicsViewTest, ResizeFitsTheSceneByWholeStepsAndNeverEnlarges) {
    const struct {
        const char* name;
        QRectF scene;
    } cases[] = {
        {"smaller than the view", {0, 0, 300, 200}},
        {"screen sized", {0, 0, 1920, 1080}},
        {"wide strip", {0, 0, 3000, 120}},
        {"placeholder sized, away from the origin", {100, 50, 2560, 1600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeView());
        setSceneRect(c.scene);
        // The user's zoom is undone first.
        for (int i = 0; i < 3; ++i)
            sendCtrlWheel(view.get(), 120, Qt::ControlModifier);
        view->resize(600, 380);

        const QRect area = viewportArea(view.get());
        EXPECT_TRUE(area.contains(mappedScene(view.get())));
        const int steps = -view->zoomSteps();
        ASSERT_GE(steps, 0);
        const double scale = view->transform().m11();
        EXPECT_NEAR(scale, std::pow(0.8, steps / 15.0), 1e-9);
        if (steps == 0) {
            EXPECT_LE(c.scene.width() + 1, area.width());
        } else {
            // One step less would not have fitted.
            const double larger = scale * kStep;
            EXPECT_TRUE(c.scene.width() * larger > area.width() - 2 ||
                        c.scene.height() * larger > area.height() - 2);
        }
    }
}

TEST_F(GraphicsViewTest, ResizeEventMessageFitsTheScene) {
    setSceneRect(QRectF(0, 0, 2560, 1600));
    EXPECT_FALSE(viewportArea(view.get()).contains(mappedScene(view.get())));
    EXPECT_TRUE(view->recv_msg("RESIZE_EVENT", nullptr));
    EXPECT_TRUE(viewportArea(view.get()).contains(mappedScene(view.get())));
    EXPECT_LT(view->zoomSteps(), 0);
}

TEST_F(GraphicsViewTest, FittingNothingOrIntoNothingLeavesTheScaleAlone) {
    // An empty scene has no rectangle to fit.
    view->resize(500, 300);
    view->scaleToFix();
    EXPECT_EQ(view->transform().m11(), 1.0);

    // A viewport without area can never contain the scene.
    setSceneRect(QRectF(0, 0, 1920, 1080));
    view->viewport()->resize(0, 0);
    view->scaleToFix();
    EXPECT_EQ(view->transform().m11(), 1.0);
    EXPECT_EQ(view->zoomSteps(), 0);
}

TEST_F(GraphicsViewTest, PreviewOffShowsThePlaceholderAndOnBringsTheItemsBack) {
    StubItem screen(QRectF(0, 0, 800, 600));
    auto* grip = new QGraphicsRectItem(QRectF(0, 0, 8, 8), screen.item());
    grip->hide();
    view->recv_msg("ADD_ITEM", &screen);
    setSceneRect(QRectF(0, 0, 800, 600));

    switchPreview(false);
    DefaultItem* placeholder = view->placeholder();
    EXPECT_EQ(placeholder->scene(), view->scene());
    EXPECT_EQ(placeholder->boundingRect(), QRectF(0, 0, 2560, 1600));
    EXPECT_EQ(view->sceneRect(), QRectF(0, 0, 2560, 1600));
    EXPECT_FALSE(screen.item()->isVisible());
    EXPECT_TRUE(placeholder->decoded().isNull()) << "not decoded before it is painted";

    view->resize(800, 500);
    QCoreApplication::processEvents();
    const QImage shot = view->grab().toImage();
    const QString folder = qEnvironmentVariable("KESTROVA_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(folder + QStringLiteral("/preview-placeholder.png"));
    // The placeholder's calm background, not the view's grey, fills the middle.
    EXPECT_NE(shot.pixelColor(shot.width() / 2, 20), QColor(225, 225, 225));
    // Decoded at the size the view paints it, not at its full 2560 x 1600 (16 MB).
    EXPECT_LE(placeholder->decoded().width(), 800);
    EXPECT_GT(placeholder->decoded().width(), 0);

    switchPreview(true);
    EXPECT_EQ(placeholder->scene(), nullptr);
    EXPECT_TRUE(placeholder->decoded().isNull()) << "let go once it left the scene";
    EXPECT_EQ(view->sceneRect(), QRectF(0, 0, 800, 600));
    EXPECT_TRUE(screen.item()->isVisible());
    // A part its owner had hidden stays hidden.
    EXPECT_FALSE(grip->isVisible());
    view->recv_msg("REMOVE_ALLITEMS", nullptr);
}

TEST_F(GraphicsViewTest, PreviewOnWithoutItemsKeepsTheSceneRectangle) {
    setSceneRect(QRectF(0, 0, 1280, 720));
    switchPreview(true);
    EXPECT_EQ(view->sceneRect(), QRectF(0, 0, 1280, 720));
    EXPECT_TRUE(view->scene()->items().isEmpty());

    // Off and on again with no items: the placeholder alone is no reason to change it back.
    switchPreview(false);
    switchPreview(true);
    EXPECT_TRUE(view->scene()->items().isEmpty());
}

TEST_F(GraphicsViewTest, SceneRepaintFollowsThePreviewSwitchVariable) {
    ICommon* common = TestServices::fixtureCommon();
    ASSERT_NE(common, nullptr);
    view->m_common = common;
    const struct {
        const char* name;
        QVariant isPre;
        bool repaints;
    } cases[] = {
        {"unset", QVariant(), true},
        {"preview on", QVariant(true), true},
        {"preview off", QVariant(false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        common->setGlobalVar("ControlBar/isPre", c.isPre);
        QSignalSpy changed(view->scene(), &QGraphicsScene::changed);
        view->recv_msg("UPDATE_SCENE", nullptr);
        QTest::qWait(view->repaintIntervalMs() + 50);  // a repaint may wait for its interval
        EXPECT_EQ(!changed.isEmpty(), c.repaints);
    }
    view->m_common = nullptr;
}

// The mixer asks for a repaint after each request cycle, up to 50 times a second; the scene is
// repainted at most once per recorded frame and 10 times a second, and a request held back is
// served when the interval is up unless the preview was switched off meanwhile.
TEST_F(GraphicsViewTest, SceneRepaintsAtMostOncePerRecordedFrame) {
    ICommon* common = TestServices::fixtureCommon();
    ASSERT_NE(common, nullptr);
    view->m_common = common;
    common->setGlobalVar("ControlBar/isPre", true);
    const struct {
        QVariant fps;
        int intervalMs;
    } cases[] = {{5, 200}, {8, 125}, {10, 100}, {30, 100}, {QVariant(), 100}, {0, 100}, {"x", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps.toString().toStdString());
        common->setGlobalVar("SettingWidget/fps", c.fps);
        EXPECT_EQ(view->repaintIntervalMs(), c.intervalMs);
    }

    common->setGlobalVar("SettingWidget/fps", 10);
    QTest::qWait(150);  // the last repaint of an earlier test is long past
    QSignalSpy changed(view->scene(), &QGraphicsScene::changed);
    QElapsedTimer clock;
    clock.start();
    int requests = 0;
    while (clock.elapsed() < 450) {
        view->recv_msg("UPDATE_SCENE", nullptr);
        ++requests;
        QTest::qWait(10);
    }
    QTest::qWait(150);
    // 0, 100, ..., 400 ms, and the one held back at the end: about six, however slow the loop.
    EXPECT_GE(changed.count(), 2);
    EXPECT_LE(changed.count(), 7) << requests << " requests";

    // Held back, then the preview goes off: the held repaint does not happen.
    QTest::qWait(150);
    changed.clear();
    view->recv_msg("UPDATE_SCENE", nullptr);
    QTest::qWait(20);
    EXPECT_EQ(changed.count(), 1);
    view->recv_msg("UPDATE_SCENE", nullptr);
    common->setGlobalVar("ControlBar/isPre", false);
    QTest::qWait(200);
    EXPECT_EQ(changed.count(), 1);

    common->setGlobalVar("SettingWidget/fps", QVariant());
    common->setGlobalVar("ControlBar/isPre", QVariant());
    view->m_common = nullptr;
}

TEST_F(GraphicsViewTest, SceneChangesFromAWorkerThreadRunOnTheGuiThread) {
    StubItem item(QRectF(0, 0, 320, 200));
    std::atomic<QThread*> rectThread{nullptr};
    QObject::connect(
        view->scene(), &QGraphicsScene::sceneRectChanged, view.get(),
        [&] { rectThread = QThread::currentThread(); }, Qt::DirectConnection);

    std::thread worker([&] {
        view->recv_msg("ADD_ITEM", &item);
        QRectF rect(0, 0, 320, 200);
        view->recv_msg("SET_SCENE_RECT", &rect);
        rect = QRectF();  // the sender's payload is gone once the call returns
        for (int i = 0; i < 50; ++i)
            view->recv_msg("UPDATE_SCENE", nullptr);
    });
    worker.join();

    EXPECT_TRUE(QTest::qWaitFor([&] { return view->updates > 0 && rectThread; }, 5000));
    EXPECT_EQ(item.tracked()->sceneThread.load(), QThread::currentThread());
    EXPECT_EQ(rectThread.load(), QThread::currentThread());
    EXPECT_EQ(view->updateThread.load(), QThread::currentThread());
    EXPECT_EQ(view->sceneRect(), QRectF(0, 0, 320, 200));
    // Repaint requests waiting together are merged, and a later one is not lost.
    const int merged = view->updates;
    EXPECT_LE(merged, 50);
    std::thread later([&] { view->recv_msg("UPDATE_SCENE", nullptr); });
    later.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->updates > merged; }, 5000));
    view->recv_msg("REMOVE_ITEM", &item);
}

TEST_F(GraphicsViewTest, RemovingItemsNeverDeletesThemAndIgnoresStrangers) {
    bool deleted = false;
    StubItem inScene(QRectF(0, 0, 100, 100));
    StubItem stranger(QRectF(0, 0, 50, 50));
    inScene.tracked()->deleted = &deleted;
    view->recv_msg("ADD_ITEM", &inScene);
    switchPreview(false);
    ASSERT_EQ(view->scene()->items().size(), 2);

    view->recv_msg("REMOVE_ITEM", &stranger);
    EXPECT_EQ(view->scene()->items().size(), 2);

    view->recv_msg("REMOVE_ALLITEMS", nullptr);
    EXPECT_TRUE(view->scene()->items().isEmpty());
    EXPECT_EQ(view->placeholder()->scene(), nullptr);
    EXPECT_FALSE(deleted);

    // The view going away leaves the plug-ins' items alone.
    view->recv_msg("ADD_ITEM", &inScene);
    view.reset();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(inScene.item()->scene(), nullptr);
}

// A scene item that counts how often it is painted.
class PaintCounter : public QGraphicsRectItem {
public:
    explicit PaintCounter(const QRectF& rect) : QGraphicsRectItem(rect) {}
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
        ++paints;
        QGraphicsRectItem::paint(painter, option, widget);
    }
    int paints = 0;
};

// "UPDATE" and "UPDATE_SCENE" come with every recorded frame: a shown view repaints, a minimised
// one does not (nobody sees it, and painting a scaled preview 30 times a second is not free).
TEST_F(GraphicsViewTest, NewFramesRepaintOnlyAViewThatIsNotMinimised) {
    auto* item = new PaintCounter(QRectF(0, 0, 320, 200));
    view->scene()->addItem(item);
    setSceneRect(QRectF(0, 0, 320, 200));
    for (const char* message : {"UPDATE", "UPDATE_SCENE"}) {
        SCOPED_TRACE(message);
        view->showNormal();
        QCoreApplication::processEvents();
        QTest::qWait(50);  // past the scene's repaint interval
        item->paints = 0;
        view->recv_msg(message, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return item->paints > 0; }));

        view->showMinimized();
        QCoreApplication::processEvents();
        QTest::qWait(50);
        item->paints = 0;
        view->recv_msg(message, nullptr);
        QTest::qWait(100);
        EXPECT_EQ(item->paints, 0);
    }
    view->showNormal();
}
