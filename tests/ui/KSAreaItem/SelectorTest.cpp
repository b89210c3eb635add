// The selector window driven with synthetic pointer and key events on a snapshot of the test's
// own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

#include "RectSelectMenu.h"
#include "Selector.h"

namespace {

class SelectorTest : public ::testing::Test {
protected:
    // The spies attach to selector, which is declared before them and so constructed first; the
    // selector starts on 400 × 300 at (100, 100) over a 1920 × 1080 snapshot and is shown so
    // visibility checks hold.
    SelectorTest() : okSpy(&selector, &Selector::sg_ok), cancelSpy(&selector, &Selector::sg_cancel) {
        QPixmap snapshot(1920, 1080);
        snapshot.fill(Qt::darkCyan);
        selector.init(QRect(100, 100, 400, 300), snapshot);
        selector.show();
    }

    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
        // Positions are widget coordinates; the global position is derived from them, and the
        // event is delivered synchronously.
        QMouseEvent event(type, pos, selector.mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&selector, &event);
    }
    void hover(QPointF pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    void drag(QPointF from, QPointF to) {
        hover(from);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Moves during a drag carry NoButton as the changing button and LeftButton as held, and
        // pass through a midpoint first.
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void key(int code) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(&selector, &event);
    }

    Selector selector;
    QSignalSpy okSpy;
    QSignalSpy cancelSpy;
};

TEST_F(SelectorTest, HoverSetsTheAnchorAndCursor) {
    EXPECT_EQ(selector.currentAnchor(), AnchorOutside);
    // (500, 250) lies exactly on the right edge, 100 + 400.
    hover({500, 250});
    EXPECT_EQ(selector.currentAnchor(), AnchorRight);
    EXPECT_EQ(selector.cursor().shape(), Qt::SizeHorCursor);
    hover({300, 250});
    EXPECT_EQ(selector.currentAnchor(), AnchorInside);
    EXPECT_EQ(selector.cursor().shape(), Qt::OpenHandCursor);
    hover({800, 800});
    EXPECT_EQ(selector.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SelectorTest, DraggingAGripResizesAndTheInsideMoves) {
    // Dragging the right edge by 60 widens 400 to 460 and keeps the left edge at 100.
    drag({500, 250}, {560, 250});
    EXPECT_EQ(selector.selection(), QRectF(100, 100, 460, 300));
    // A drag starting inside moves the selection by (20, 30) without resizing.
    drag({300, 250}, {320, 280});
    EXPECT_EQ(selector.selection(), QRectF(120, 130, 460, 300));
    // Dragging outside the selection changes nothing.
    drag({900, 900}, {1000, 1000});
    EXPECT_EQ(selector.selection(), QRectF(120, 130, 460, 300));
    // The menu follows: below the selection, right-aligned with it.
    EXPECT_EQ(selector.menu()->geometry().top(), 130 + 300 + 10);
    EXPECT_EQ(selector.menu()->geometry().right() + 1, 120 + 460 - 10);
}

TEST_F(SelectorTest, ReturnAndDoubleClickConfirmWholePixels) {
    // A 0.6-pixel drag makes the width 400.6, which confirmation turns into 401.
    drag({500, 250}, {500.6, 250});
    key(Qt::Key_Return);
    ASSERT_EQ(okSpy.size(), 1);
    EXPECT_EQ(okSpy.at(0).at(0).toRect(), QRect(100, 100, 401, 300));
    EXPECT_FALSE(selector.isVisible());
    // Confirming hid the selector, so it is shown again before the double click confirms a second
    // time.
    selector.show();
    mouse(QEvent::MouseButtonDblClick, {300, 250}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(okSpy.size(), 2);
    EXPECT_EQ(cancelSpy.size(), 0);
}

TEST_F(SelectorTest, EscapeCancelsAndOtherKeysDoNothing) {
    key(Qt::Key_A);
    key(Qt::Key_Space);
    EXPECT_TRUE(selector.isVisible());
    key(Qt::Key_Escape);
    EXPECT_EQ(cancelSpy.size(), 1);
    EXPECT_EQ(okSpy.size(), 0);
    EXPECT_FALSE(selector.isVisible());
}

TEST_F(SelectorTest, MenuButtonsConfirmAndCancel) {
    selector.menu()->okButton()->click();
    selector.show();
    selector.menu()->cancelButton()->click();
    EXPECT_EQ(okSpy.size(), 1);
    EXPECT_EQ(cancelSpy.size(), 1);
}

TEST_F(SelectorTest, MenuGoesAboveWhenThereIsNoRoomBelow) {
    QPixmap snapshot(1920, 1080);
    // The selection ends at 1060, leaving too little room below on a 1080-high desktop, so the
    // menu goes above its top with the same 10-pixel gap.
    selector.init(QRect(100, 600, 400, 460), snapshot);
    const int h = selector.menu()->height();
    EXPECT_EQ(selector.menu()->geometry().top(), 600 - h - 10);
    // No room above either: inside the selection's top.
    selector.init(QRect(100, 20, 400, 1050), snapshot);
    // 20 + 10: with the selection spanning 20 to 1070, the menu sits 10 inside its top.
    EXPECT_EQ(selector.menu()->geometry().top(), 30);
}

TEST_F(SelectorTest, InformationBox) {
    // The 200 × 72 box starts 5 right of the selection's left and ends at its top (100 − 72 = 28);
    // numbers are padded to at least three characters, so y 10 prints as " 10".
    EXPECT_EQ(selector.infoBoxRect(), QRect(105, 28, 200, 72));
    EXPECT_EQ(selector.infoText(), QStringLiteral(" x:100,y:100 [400x300] \n 鼠标双击, 确定选区!"));
    QPixmap snapshot(1920, 1080);
    selector.init(QRect(1800, 10, 110, 90), snapshot);
    // At x 1800 the box would pass the 1920 desktop, so it is placed at 1920 − 200; above the top
    // there is no room (10 − 72 < 0), so it takes the selection's top.
    EXPECT_EQ(selector.infoBoxRect(), QRect(1720, 10, 200, 72));
    EXPECT_EQ(selector.infoText(), QStringLiteral(" x:1800,y: 10 [110x90] \n 鼠标双击, 确定选区!"));
}

TEST_F(SelectorTest, FirstSelectionStartsInsideTheAvailableArea) {
    QPixmap snapshot(1920, 1080);
    // An empty rectangle stands for no remembered selection: the start is the available screen
    // area inset by 100 at top and left and shrunk by 350, then kept on the desktop.
    selector.init(QRect(0, 0, 0, 0), snapshot);
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    const QRectF expected = SelectionFrame(QSizeF(1920, 1080))
                                .adjusted(QRectF(a.left() + 100, a.top() + 100, a.width() - 350,
                                                 a.height() - 350));
    EXPECT_EQ(selector.selection(), expected);
    EXPECT_GT(selector.selection().width(), 0);
}

// A selection remembered from a larger desktop is brought back onto this one.
TEST_F(SelectorTest, RememberedSelectionIsKeptOnTheDesktop) {
    QPixmap snapshot(1280, 720);
    selector.init(QRect(1500, 900, 400, 300), snapshot);
    // On a 1280 × 720 snapshot the 400 × 300 selection is pushed back to 1280 − 400 and 720 − 300,
    // keeping its size.
    EXPECT_EQ(selector.selection(), QRectF(880, 420, 400, 300));
}

}  // namespace
