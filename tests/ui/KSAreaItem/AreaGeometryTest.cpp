// The arithmetic of the area selection: the recorded size and the selection's drag rules.

#include <gtest/gtest.h>

#include "RecordSize.h"
#include "SelectionFrame.h"

namespace {

TEST(RecordSizeTest, RoundingAndMinimum) {
    struct Case {
        QSize selected, screen, recorded;
        bool allowed;
    };
    const QSize laptop(1366, 768);
    const Case cases[] = {
        {{47, 100}, laptop, {32, 100}, false},   // nearest multiple of 32 is 32
        {{48, 100}, laptop, {64, 100}, true},    // a half rounds up
        {{300, 63}, laptop, {288, 64}, true},    // odd heights round up to even
        {{300, 62}, laptop, {288, 62}, false},
        {{1366, 721}, laptop, {1376, 722}, true},  // may pass the screen's width
        {{1400, 800}, laptop, {1344, 768}, true},  // larger than the screen: screen rounded down
        {{1366, 769}, QSize(1366, 767), {1376, 766}, true},
        {{0, 0}, laptop, {0, 0}, false},
    };
    for (const Case& c : cases) {
        const QSize recorded = recordSize(c.selected, c.screen);
        EXPECT_EQ(recorded, c.recorded) << c.selected.width() << "x" << c.selected.height();
        EXPECT_EQ(recordSizeAllowed(recorded), c.allowed)
            << c.selected.width() << "x" << c.selected.height();
    }
}

class SelectionFrameTest : public ::testing::Test {
protected:
    SelectionFrameTest() : frame(QSizeF(1920, 1080)) { frame.setRect(QRectF(100, 100, 400, 300)); }
    SelectionFrame frame;
};

TEST_F(SelectionFrameTest, HitTest) {
    struct Case {
        QPointF point;
        AnchorPos anchor;
    };
    const Case cases[] = {
        {{100, 100}, AnchorTopLeft},      {{300, 98}, AnchorTop},
        {{502, 98}, AnchorTopRight},      {{502, 250}, AnchorRight},
        {{502, 399}, AnchorBottomRight},  {{300, 402}, AnchorBottom},
        {{97, 402}, AnchorBottomLeft},    {{95.1, 250}, AnchorLeft},
        {{95, 250}, AnchorOutside},       // exactly the margin away: strict comparison
        {{300, 250}, AnchorInside},       {{900, 900}, AnchorOutside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame.hitTest(c.point), c.anchor) << c.point.x() << "," << c.point.y();
}

TEST_F(SelectionFrameTest, DraggingEdgesAndTheInside) {
    struct Case {
        AnchorPos anchor;
        QPointF delta;
        QRectF result;
    };
    const Case cases[] = {
        {AnchorRight, {10, 0}, {100, 100, 410, 300}},
        {AnchorTopLeft, {-20, -30}, {80, 70, 420, 330}},
        {AnchorBottom, {5, 50}, {100, 100, 400, 350}},
        {AnchorInside, {50, 20}, {150, 120, 400, 300}},
        {AnchorOutside, {50, 20}, {100, 100, 400, 300}},
        // The left edge dragged past the right one turns the rectangle over.
        {AnchorLeft, {500, 0}, {500, 100, 100, 300}},
        // Moved past the desktop's right edge: stops at the edge.
        {AnchorInside, {1600, 0}, {1520, 100, 400, 300}},
        // Moved above the top: stops at the top.
        {AnchorInside, {0, -400}, {100, 0, 400, 300}},
        // A right edge beyond the desktop keeps the size and moves the selection back in.
        {AnchorRight, {1500, 0}, {20, 100, 1900, 300}},
        // Narrowed to a sliver while reaching outside: the 100-pixel minimum width applies.
        {AnchorTopLeft, {395, -200}, {495, 0, 100, 500}},
    };
    for (const Case& c : cases) {
        frame.setRect(QRectF(100, 100, 400, 300));
        frame.changeRect(c.anchor, c.delta);
        EXPECT_EQ(frame.rect(), c.result) << int(c.anchor) << " by " << c.delta.x() << ","
                                          << c.delta.y();
        EXPECT_EQ(frame.grip(AnchorBottomRight).center(), frame.rect().bottomRight());
    }
}

TEST_F(SelectionFrameTest, AWholeDesktopSelectionStaysAsItIs) {
    EXPECT_EQ(frame.adjusted(QRectF(0, 0, 1920, 1080)), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(frame.adjusted(QRectF(-10, -10, 3000, 2000)), QRectF(0, 0, 1920, 1080));
    // Small selections inside the desktop have no minimum here; the recorded size has one.
    EXPECT_EQ(frame.adjusted(QRectF(10, 10, 20, 20)), QRectF(10, 10, 20, 20));
}

}  // namespace
