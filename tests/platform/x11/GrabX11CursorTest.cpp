// The cursor in grabbed frames: drawn at the pointer less its hot spot, cut at the frame's edges,
// only while grab mouse is set, and switchable between frames.
#include <gtest/gtest.h>

#include <cstdint>

#include "GrabX11.h"
#include "PaintClient.h"
#include "TestDisplay.h"

namespace {

// The pointer rests over the client's red quadrant; its cursor (a yellow 8 × 8 square with the
// hot spot at 2, 3) covers the root pixels 248..255 × 177..184.
constexpr int kPointerX = 250, kPointerY = 180;
constexpr int kBoxLeft = kPointerX - PaintClient::kCursorHotX;
constexpr int kBoxTop = kPointerY - PaintClient::kCursorHotY;

struct CursorCase {
    const char* name;
    int x, y, width, height;
    int visible;  // cursor pixels inside the rectangle
};

class GrabX11CursorTest : public ::testing::TestWithParam<CursorCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_client.ready());
        ASSERT_TRUE(m_display.connected());
        m_display.warpPointer(kPointerX, kPointerY);
    }

    // Counts yellow pixels; fails for any outside the cursor's box.
    static int cursorPixels(const std::uint8_t* frame, const CursorCase& c) {
        int count = 0;
        for (int fy = 0; fy < c.height; ++fy) {
            for (int fx = 0; fx < c.width; ++fx) {
                if (rgbAt(frame, c.width, fx, fy) != PaintClient::kCursorColour)
                    continue;
                ++count;
                const int rx = c.x + fx, ry = c.y + fy;
                EXPECT_TRUE(rx >= kBoxLeft && rx < kBoxLeft + PaintClient::kCursorSize &&
                            ry >= kBoxTop && ry < kBoxTop + PaintClient::kCursorSize)
                    << "cursor colour at root " << rx << "," << ry;
            }
        }
        return count;
    }

    PaintClient m_client{200, 150, 200, 160};
    TestDisplay m_display;
};

TEST_P(GrabX11CursorTest, DrawsTheVisiblePartOfTheCursorOnlyWhenAsked) {
    const CursorCase& c = GetParam();
    GrabX11 grabber(c.x, c.y, c.width, c.height, true);
    ASSERT_TRUE(grabber.isReady()) << grabber.errorText();

    const std::uint8_t* frame = grabber.grab();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(cursorPixels(frame, c), c.visible);

    grabber.setGrabMouse(false);  // takes effect with the next frame
    frame = grabber.grab();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(cursorPixels(frame, c), 0);

    grabber.setGrabMouse(true);
    frame = grabber.grab();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(cursorPixels(frame, c), c.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrabX11CursorTest,
    ::testing::Values(CursorCase{"inside", 180, 130, 260, 200, 64},
                      CursorCase{"cut_by_left_edge", 250, 130, 150, 150, 6 * 8},
                      CursorCase{"cut_by_right_edge", 180, 130, 72, 150, 4 * 8},
                      CursorCase{"cut_by_top_edge", 180, 180, 150, 100, 5 * 8},
                      CursorCase{"cut_by_bottom_edge", 180, 130, 150, 49, 8 * 2},
                      CursorCase{"outside", 400, 400, 100, 100, 0}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

}  // namespace
