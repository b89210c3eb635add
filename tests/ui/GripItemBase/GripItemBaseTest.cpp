// The resizable item base in a real (offscreen) scene: grip placement, the hit test and its
// margins, resizing by each grip, normalising a turned-over rectangle, cursors, moving versus
// resizing by mouse, and painting only while selected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>

#include "GripItemBase.h"

namespace {

// Counts update_view() calls, the hook a derived item follows its rectangle with.
class CountingItem : public GripItemBase {
public:
    void update_view() override { ++views; }
    int views = 0;
};

class GripItemBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene.setSceneRect(-200, -200, 800, 800);
        m_scene.addItem(&m_item);
        m_item.setItemRect(QRectF(0, 0, 100, 50));
    }
    void TearDown() override { m_scene.removeItem(&m_item); }

    // Sends a mouse event through the scene, which hit-tests, grabs and dispatches as for a
    // real pointer. Positions are in scene coordinates.
    void send(QEvent::Type type, QPointF scenePos, Qt::MouseButtons buttons,
              Qt::MouseButton button = Qt::NoButton) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(scenePos);
        event.setScreenPos(scenePos.toPoint());
        event.setLastScenePos(m_last);
        event.setLastScreenPos(m_last.toPoint());
        event.setButtonDownScenePos(Qt::LeftButton, m_down);
        event.setButtonDownScreenPos(Qt::LeftButton, m_down.toPoint());
        event.setButtons(buttons);
        event.setButton(button);
        if (type == QEvent::GraphicsSceneMousePress) {
            event.setButtonDownScenePos(Qt::LeftButton, scenePos);
            event.setButtonDownScreenPos(Qt::LeftButton, scenePos.toPoint());
            m_down = scenePos;
        }
        QApplication::sendEvent(&m_scene, &event);
        m_last = scenePos;
    }
    void hover(QPointF p) { send(QEvent::GraphicsSceneMouseMove, p, Qt::NoButton); }
    void drag(QPointF from, QPointF to) {
        hover(from);
        send(QEvent::GraphicsSceneMousePress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::GraphicsSceneMouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::GraphicsSceneMouseMove, to, Qt::LeftButton);
        send(QEvent::GraphicsSceneMouseRelease, to, Qt::NoButton, Qt::LeftButton);
    }

    QGraphicsScene m_scene;
    CountingItem m_item;
    QPointF m_last, m_down;
};

TEST_F(GripItemBaseTest, StartsMovableSelectableAndHovering) {
    CountingItem fresh;
    EXPECT_EQ(fresh.boundingRect(), QRectF());
    EXPECT_EQ(fresh.currentAnchor(), AnchorNone);
    EXPECT_EQ(fresh.grip(0), QRectF(0, 0, 5, 5));
    EXPECT_TRUE(fresh.flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(fresh.flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_TRUE(fresh.acceptHoverEvents());
}

TEST_F(GripItemBaseTest, GripsAreCentredOnCornersAndEdgeMidpoints) {
    m_item.setItemRect(QRectF(10, 20, 100, 50));
    const QPointF centres[GripItemBase::kGripCount] = {{10, 20},  {60, 20}, {110, 20}, {110, 45},
                                                       {110, 70}, {60, 70}, {10, 70},  {10, 45}};
    for (int i = 0; i < GripItemBase::kGripCount; ++i) {
        EXPECT_EQ(m_item.grip(i).center(), centres[i]) << "grip " << i;
        EXPECT_EQ(m_item.grip(i).size(), QSizeF(5, 5));
    }
}

TEST_F(GripItemBaseTest, HitTestFindsTheGripUnderThePoint) {
    // Rectangle 0, 0, 100 × 50; margin 5, all comparisons strict.
    struct Case {
        QPointF p;
        AnchorPos expected;
    };
    const Case cases[] = {
        {{0, 0}, AnchorTopLeft},        {{50, 0}, AnchorTop},
        {{100, 0}, AnchorTopRight},     {{100, 25}, AnchorRight},
        {{100, 50}, AnchorBottomRight}, {{50, 50}, AnchorBottom},
        {{0, 50}, AnchorBottomLeft},    {{0, 25}, AnchorLeft},
        {{50, 25}, AnchorNone},    // inside
        {{-5, 25}, AnchorNone},    // exactly 5 outside the left edge
        {{-4.9, 25}, AnchorLeft},  // 4.9 outside
        {{105, 25}, AnchorNone},        {{104.9, 25}, AnchorRight},
        {{50, -5}, AnchorNone},         {{50, -4.9}, AnchorTop},
        {{50, 55}, AnchorNone},         {{50, 54.9}, AnchorBottom},
        {{5, 25}, AnchorNone},  // px < x + 5 is strict
        {{4.9, 25}, AnchorLeft},        {{95.1, 25}, AnchorRight},
        {{300, 300}, AnchorNone},  // far away
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_item.atouchPos(c.p), c.expected) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(m_item.currentAnchor(), c.expected);
    }
    // Top is tested before bottom: in a rectangle 8 high both hold, and top wins.
    m_item.setItemRect(QRectF(0, 0, 100, 8));
    EXPECT_EQ(m_item.atouchPos({50, 4}), AnchorTop);
    EXPECT_EQ(m_item.atouchPos({0, 4}), AnchorTopLeft);
}

TEST_F(GripItemBaseTest, ChangeRectMovesOnlyTheNamedEdges) {
    const QPointF delta(10, 6);
    struct Case {
        AnchorPos anchor;
        QRectF expected;  // from 0, 0, 100 × 50
    };
    const Case cases[] = {
        {AnchorTopLeft, QRectF(10, 6, 90, 44)},     {AnchorTop, QRectF(0, 6, 100, 44)},
        {AnchorTopRight, QRectF(0, 6, 110, 44)},    {AnchorRight, QRectF(0, 0, 110, 50)},
        {AnchorBottomRight, QRectF(0, 0, 110, 56)}, {AnchorBottom, QRectF(0, 0, 100, 56)},
        {AnchorBottomLeft, QRectF(10, 0, 90, 56)},  {AnchorLeft, QRectF(10, 0, 90, 50)},
        {AnchorNone, QRectF(0, 0, 100, 50)},
    };
    for (const Case& c : cases) {
        m_item.setItemRect(QRectF(0, 0, 100, 50));
        EXPECT_TRUE(m_item.changeRect(c.anchor, delta));
        EXPECT_EQ(m_item.boundingRect(), c.expected) << "anchor " << c.anchor;
    }
}

TEST_F(GripItemBaseTest, DraggingAnEdgePastTheOppositeOneTurnsTheRectangleOver) {
    m_item.changeRect(AnchorLeft, QPointF(130, 0));  // left 130, right 100
    EXPECT_EQ(m_item.boundingRect(), QRectF(100, 0, 30, 50));
    m_item.changeRect(AnchorTop, QPointF(0, -70));  // no minimum size, just normalised
    EXPECT_EQ(m_item.boundingRect(), QRectF(100, -70, 30, 120));
    m_item.changeRect(AnchorRight, QPointF(-30, 0));  // zero width is allowed
    EXPECT_EQ(m_item.boundingRect().width(), 0);
}

// The scene delivers hover and presses only inside the bounding rectangle (the item's own
// rectangle), so pointer tests use points just inside its right and bottom edges.
TEST_F(GripItemBaseTest, HoverSetsTheMatchingResizeCursor) {
    struct Case {
        QPointF p;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {{0, 25}, Qt::SizeHorCursor},   {{99, 25}, Qt::SizeHorCursor},
        {{50, 0}, Qt::SizeVerCursor},   {{50, 49}, Qt::SizeVerCursor},
        {{0, 0}, Qt::SizeFDiagCursor},  {{99, 49}, Qt::SizeFDiagCursor},
        {{99, 0}, Qt::SizeBDiagCursor}, {{0, 49}, Qt::SizeBDiagCursor},
        {{50, 25}, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        hover(c.p);
        EXPECT_EQ(m_item.cursor().shape(), c.shape) << c.p.x() << "," << c.p.y();
    }
}

TEST_F(GripItemBaseTest, DraggingTheRightGripWidensAndKeepsTheLeftEdge) {
    drag({99, 25}, {109, 25});
    EXPECT_EQ(m_item.boundingRect(), QRectF(0, 0, 110, 50));
    EXPECT_EQ(m_item.pos(), QPointF(0, 0)) << "a grip drag must not move the item";
    EXPECT_EQ(m_item.views, 2) << "update_view after every drag step";
    EXPECT_EQ(m_item.grip(AnchorRight).center(), QPointF(110, 25));
}

TEST_F(GripItemBaseTest, DraggingTheTopLeftGripMovesBothEdgesAndTheBoundingRect) {
    drag({0, 0}, {-20, 10});
    EXPECT_EQ(m_item.boundingRect(), QRectF(-20, 10, 120, 40));
    EXPECT_EQ(m_item.pos(), QPointF(0, 0));
}

TEST_F(GripItemBaseTest, DraggingTheInsideMovesTheItemInsteadOfResizing) {
    drag({50, 25}, {80, 45});
    EXPECT_EQ(m_item.pos(), QPointF(30, 20));
    EXPECT_EQ(m_item.boundingRect(), QRectF(0, 0, 100, 50));
    EXPECT_TRUE(m_item.isSelected());
}

// Paints the scene into a white image and counts pure blue pixels.
int bluePixels(QGraphicsScene& scene) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 300, 200), QRectF(-50, -50, 300, 200));
    painter.end();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(0, 0, 255);
    return count;
}

TEST_F(GripItemBaseTest, PaintsOutlineAndGripsOnlyWhileSelected) {
    EXPECT_EQ(bluePixels(m_scene), 0);
    m_item.setSelected(true);
    const int selected = bluePixels(m_scene);
    // At least the outline (2 × (100 + 50)) and something of the grips beyond it.
    EXPECT_GT(selected, 300);
    m_item.setSelected(false);
    EXPECT_EQ(bluePixels(m_scene), 0);
}

TEST_F(GripItemBaseTest, PaintKeepsThePaintersBrush) {
    m_item.setSelected(true);
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setBrush(QBrush(Qt::red, Qt::Dense4Pattern));
    m_item.paint(&painter, nullptr, nullptr);
    EXPECT_EQ(painter.brush().color(), QColor(Qt::red));
    EXPECT_EQ(painter.brush().style(), Qt::Dense4Pattern);
}

}  // namespace
