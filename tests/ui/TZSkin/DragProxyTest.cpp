// Resizing by the frame: the nine regions, the cursors and drags driven by the pointer.

#include <gtest/gtest.h>

#include <memory>

#include "DragProxy.h"
#include "Skin.h"
#include "SkinTestSupport.h"

namespace {

// Each test gets a fresh Skin around a CountingContent, shown and exposed, then placed at 300,200
// with size 400x300, so every local point in these tests refers to a 400x300 window.
class DragProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin = std::make_unique<Skin>(new CountingContent());
        ASSERT_TRUE(showAndExpose(skin.get()));
        skin->setGeometry(300, 200, 400, 300);
    }
    // The proxy is reached through the skin on every call and is not owned by the fixture.
    DragProxy* proxy() const { return skin->dragProxy(); }
    // Converts a point local to the skin into screen coordinates for the pointer helpers, which
    // map it back through the widget at the moment of each event.
    QPoint global(const QPoint& local) const { return skin->mapToGlobal(local); }

    std::unique_ptr<Skin> skin;
};

// One hit-test expectation: a point local to the skin and the region value HitTest must return for
// it.
struct HitCase {
    QPoint point;
    int region;
};

}  // namespace

TEST_F(DragProxyTest, NineRegionsOfA400By300Window) {
    // The table pins a default band of 6 pixels on every side: y 0 to 5 is the top band and y 6 is
    // inside; the right band starts at x 394 (400 - 6) and the bottom band at y 294 (300 - 6).
    // Where two bands overlap the region is a corner, and points off the window, such as x 400, x
    // -1 or y 300, give NoRegion.
    const HitCase cases[] = {
        {{200, 0}, DragProxy::TopEdge},       {{200, 5}, DragProxy::TopEdge},
        {{200, 6}, DragProxy::Inside},        {{6, 0}, DragProxy::TopEdge},
        {{393, 0}, DragProxy::TopEdge},       {{394, 0}, DragProxy::TopRight},
        {{399, 5}, DragProxy::TopRight},      {{399, 6}, DragProxy::RightEdge},
        {{394, 150}, DragProxy::RightEdge},   {{393, 150}, DragProxy::Inside},
        {{399, 293}, DragProxy::RightEdge},   {{399, 294}, DragProxy::BottomRight},
        {{399, 299}, DragProxy::BottomRight}, {{200, 294}, DragProxy::BottomEdge},
        {{200, 293}, DragProxy::Inside},      {{0, 299}, DragProxy::BottomLeft},
        {{5, 294}, DragProxy::BottomLeft},    {{0, 150}, DragProxy::LeftEdge},
        {{5, 6}, DragProxy::LeftEdge},        {{0, 0}, DragProxy::TopLeft},
        {{5, 5}, DragProxy::TopLeft},         {{6, 6}, DragProxy::Inside},
        {{400, 150}, DragProxy::NoRegion},    {{-1, 0}, DragProxy::NoRegion},
        {{200, 300}, DragProxy::NoRegion},
    };
    // The streamed point names the failing entry, which the loop would otherwise hide.
    for (const HitCase& c : cases) {
        EXPECT_EQ(proxy()->HitTest(c.point), c.region)
            << "at " << c.point.x() << "," << c.point.y();
    }
}

TEST_F(DragProxyTest, RegionsFollowTheBorderWidthsAndTheWindowSize) {
    // The checks below read the arguments as top, right, bottom, left: top 2 puts y 1 in the band
    // and y 2 inside, right 10 starts the band at x 390 (400 - 10), bottom 4 at y 296 (300 - 4),
    // and left 8 covers x 7.
    proxy()->SetBorderWidth(2, 10, 4, 8);
    EXPECT_EQ(proxy()->HitTest({200, 1}), DragProxy::TopEdge);
    EXPECT_EQ(proxy()->HitTest({200, 2}), DragProxy::Inside);
    EXPECT_EQ(proxy()->HitTest({390, 150}), DragProxy::RightEdge);
    EXPECT_EQ(proxy()->HitTest({7, 150}), DragProxy::LeftEdge);
    EXPECT_EQ(proxy()->HitTest({200, 296}), DragProxy::BottomEdge);

    // After the resize to 500x350 the bottom-right corner is at 499,349 and x 450 is inside, so
    // regions follow the current size rather than the size at construction.
    proxy()->SetBorderWidth(6, 6, 6, 6);
    skin->resize(500, 350);
    EXPECT_EQ(proxy()->HitTest({499, 349}), DragProxy::BottomRight);
    EXPECT_EQ(proxy()->HitTest({450, 150}), DragProxy::Inside);
}

TEST_F(DragProxyTest, HoverOverTheFrameSetsTheResizeCursor) {
    // Each point lies one or two pixels inside the frame. Top and bottom edges give the vertical
    // cursor, left and right the horizontal one, top-right and bottom-left share the back-diagonal
    // and top-left and bottom-right the forward-diagonal.
    const struct {
        QPoint point;
        Qt::CursorShape shape;
    } cases[] = {
        // Neighbours differ, so a cursor left over from the previous point cannot pass.
        {{200, 1}, Qt::SizeVerCursor},   {{1, 150}, Qt::SizeHorCursor},
        {{398, 1}, Qt::SizeBDiagCursor}, {{1, 1}, Qt::SizeFDiagCursor},
        {{200, 298}, Qt::SizeVerCursor}, {{398, 150}, Qt::SizeHorCursor},
        {{1, 298}, Qt::SizeBDiagCursor}, {{398, 298}, Qt::SizeFDiagCursor},
    };
    for (const auto& c : cases) {
        // The real pointer moves: on X the server reports the motion a little later.
        QCursor::setPos(global(c.point));
        // qWaitFor keeps the event loop running and polls for up to 3000 ms; the streamed shape
        // shows which cursor was set instead.
        EXPECT_TRUE(QTest::qWaitFor([&] { return skin->cursor().shape() == c.shape; }, 3000))
            << "at " << c.point.x() << "," << c.point.y() << ": cursor " << skin->cursor().shape();
    }
}

TEST_F(DragProxyTest, DraggingARegionMovesItsEdgesWithThePointer) {
    const struct {
        const char* name;
        QPoint start;
        QPoint delta;
        QMargins grow;  // left, top, right, bottom: how far each edge moves outwards
    } cases[] = {
        {"bottom-left corner", {1, 298}, {-20, 10}, {20, 0, 0, 10}},
        {"top edge", {200, 1}, {0, -15}, {0, 15, 0, 0}},
        {"right edge", {398, 150}, {30, 0}, {0, 0, 30, 0}},
        {"top-left corner", {2, 2}, {10, 12}, {-10, -12, 0, 0}},
        {"bottom-right corner", {398, 298}, {-25, 35}, {0, 0, -25, 35}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same geometry, since the previous case changed it.
        skin->setGeometry(300, 200, 400, 300);
        const QRect before = skin->geometry();
        const QPoint start = global(c.start);

        // The helpers map the global point through the skin on each call, so the pointer stays put
        // on screen even though the window moves and resizes under it.
        pressAt(skin.get(), start);
        // Two steps: each move is measured from the press, not from the previous move.
        moveTo(skin.get(), start + c.delta / 2);
        moveTo(skin.get(), start + c.delta);
        releaseAt(skin.get(), start + c.delta);

        // After the release the cursor is expected back as the arrow.
        EXPECT_EQ(skin->geometry(), before.marginsAdded(c.grow));
        EXPECT_EQ(skin->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(DragProxyTest, ResizingBelowTheMinimumStopsAtTheLastAcceptedSize) {
    // With a minimum of 300x200 the first move, 50 to the left, gives width 350; the second, 150
    // to the left, would give 250, below 300, so it is refused and the width stays at 350 rather
    // than being clamped to 300.
    skin->setMinimumSize(300, 200);
    const QRect before = skin->geometry();
    const QPoint start = global({398, 150});

    pressAt(skin.get(), start);
    moveTo(skin.get(), start + QPoint(-50, 0));
    EXPECT_EQ(skin->width(), 350);
    moveTo(skin.get(), start + QPoint(-150, 0));
    releaseAt(skin.get(), start + QPoint(-150, 0));

    EXPECT_EQ(skin->geometry(), QRect(before.topLeft(), QSize(350, 300)));
}

TEST_F(DragProxyTest, NoResizingWhileDraggingIsOff) {
    // With dragging switched off, a press on the right edge and a 40 pixel move must leave the
    // geometry as it was.
    skin->setDragAble(false);
    const QRect before = skin->geometry();
    const QPoint start = global({398, 150});
    pressAt(skin.get(), start);
    moveTo(skin.get(), start + QPoint(40, 0));
    releaseAt(skin.get(), start + QPoint(40, 0));
    EXPECT_EQ(skin->geometry(), before);
}
