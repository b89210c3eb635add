// Dragging the window by its title bar, and the restore of a maximised window dragged away.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <memory>

#include "HeadProxy.h"
#include "Skin.h"
#include "SkinTestSupport.h"

namespace {

// Same placement as the drag tests; head is the skin's title bar and is owned by the skin.
class HeadProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin = std::make_unique<Skin>(new CountingContent());
        ASSERT_TRUE(showAndExpose(skin.get()));
        skin->setGeometry(300, 200, 400, 300);
        head = skin->headProxy();
    }
    // A point of the title bar's empty middle, in global coordinates.
    QPoint titlePoint(int x) const { return head->mapToGlobal(QPoint(x, head->height() / 2)); }

    std::unique_ptr<Skin> skin;
    HeadProxy* head = nullptr;
};

}  // namespace

// Moves are measured from the press, so only the last one counts: 300 - 40 = 260 and 200 + 25 =
// 225, with the size unchanged.
TEST_F(HeadProxyTest, DraggingTheTitleBarMovesTheWindow) {
    const QPoint start = titlePoint(150);
    pressAt(head, start);
    moveTo(head, start + QPoint(30, 20));
    moveTo(head, start + QPoint(-40, 25));
    releaseAt(head, start + QPoint(-40, 25));
    EXPECT_EQ(skin->geometry(), QRect(260, 225, 400, 300));

    // Released: further moves leave the window alone.
    moveTo(head, start + QPoint(100, 100));
    EXPECT_EQ(skin->pos(), QPoint(260, 225));
}

TEST_F(HeadProxyTest, MaximisedWindowIsRestoredUnderThePointerOnTheTenthMove) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // On a window that is not maximised, adjust_window maximises it here, filling the available
    // area.
    head->adjust_window();
    ASSERT_TRUE(skin->isMaximizedSkin());

    // The press is 80 pixels right of the middle of the maximised title bar.
    const QPoint start = titlePoint(area.width() / 2 + 80);
    pressAt(head, start);
    // Moves one to nine, offsets 1,1 to 9,9, must leave the window maximised and filling the area.
    for (int i = 1; i <= 9; ++i) {
        moveTo(head, start + QPoint(i, i));
        ASSERT_TRUE(skin->isMaximizedSkin()) << "restored on move " << i;
        ASSERT_EQ(skin->geometry(), area);
    }
    // On the tenth move the window returns to 400x300 at the top of the area, with its left edge
    // at the press x minus half the width (200).
    const QPoint tenth = start + QPoint(10, 10);
    moveTo(head, tenth);
    EXPECT_FALSE(skin->isMaximizedSkin());
    EXPECT_EQ(skin->size(), QSize(400, 300));
    EXPECT_EQ(skin->y(), area.top());
    EXPECT_EQ(skin->x(), start.x() - 200);

    // The drag goes on from where the window now is.
    const QPoint before = skin->pos();
    moveTo(head, tenth + QPoint(25, 40));
    EXPECT_EQ(skin->pos(), before + QPoint(25, 40));
    releaseAt(head, tenth + QPoint(25, 40));
}

// Where the restored window would stick out, it is pushed back inside: a press at left + 50 would
// give a left edge 150 beyond the area and is held at area.left(); a press at right - 20 is held
// so the right edge meets area.right() + 1, the edge just past QRect's inclusive right.
TEST_F(HeadProxyTest, RestoredWindowIsKeptOnTheDesktopNearItsEdges) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        int pressX;
        int expectedLeft;
    } cases[] = {
        {"near the left edge", area.left() + 50, area.left()},
        {"near the right edge", area.right() - 20, area.right() + 1 - 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores and maximises again, since the previous case left the window
        // restored.
        skin->setGeometry(300, 200, 400, 300);
        head->adjust_window();
        ASSERT_TRUE(skin->isMaximizedSkin());
        // The y of titlePoint(0) keeps the press on the title bar; only x varies between cases.
        const QPoint start(c.pressX, titlePoint(0).y());
        pressAt(head, start);
        for (int i = 1; i <= 10; ++i)
            moveTo(head, start + QPoint(0, i));
        releaseAt(head, start + QPoint(0, 10));
        EXPECT_FALSE(skin->isMaximizedSkin());
        EXPECT_EQ(skin->pos(), QPoint(c.expectedLeft, area.top()));
    }
}
