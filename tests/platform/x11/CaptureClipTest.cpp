/*
 * Checks CaptureClip::compute against a 1920 by 1080 screen for a table of rectangles, including
 * edge, empty and integer-overflow cases: the overlap size always, the screen and frame corners
 * only when the overlap is non-empty, and covers() true exactly when the whole rectangle fits.
 */
#include <gtest/gtest.h>

#include <climits>

#include "CaptureClip.h"

namespace {

struct ClipCase {
    const char* name;
    int x, y, width, height;
    // expected overlap: screen corner, frame corner, size
    int screenX, screenY, frameX, frameY, clipWidth, clipHeight;
};

class CaptureClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(CaptureClipTest, OverlapWithAScreenOf1920x1080) {
    const ClipCase& c = GetParam();
    const CaptureClip clip = CaptureClip::compute(c.x, c.y, c.width, c.height, 1920, 1080);
    EXPECT_EQ(clip.width, c.clipWidth);
    EXPECT_EQ(clip.height, c.clipHeight);
    // Corners of an empty clip are left unchecked; only empty() is required.
    if (c.clipWidth > 0 && c.clipHeight > 0) {
        EXPECT_EQ(clip.screenX, c.screenX);
        EXPECT_EQ(clip.screenY, c.screenY);
        EXPECT_EQ(clip.frameX, c.frameX);
        EXPECT_EQ(clip.frameY, c.frameY);
    } else {
        EXPECT_TRUE(clip.empty());
    }
    // For example, past_right_and_bottom clips 200x200 to 70x80, so covers is expected false.
    EXPECT_EQ(clip.covers(c.width, c.height), c.clipWidth == c.width && c.clipHeight == c.height);
}

// In before_left_and_top, a rectangle at -30,-20 sized 80x60 overlaps from screen 0,0, starting
// 30,20 into the frame, 50 by 40 in size.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureClipTest,
    ::testing::Values(
        ClipCase{"inside", 10, 20, 300, 200, 10, 20, 0, 0, 300, 200},
        ClipCase{"whole_screen", 0, 0, 1920, 1080, 0, 0, 0, 0, 1920, 1080},
        ClipCase{"past_right_and_bottom", 1850, 1000, 200, 200, 1850, 1000, 0, 0, 70, 80},
        ClipCase{"before_left_and_top", -30, -20, 80, 60, 0, 0, 30, 20, 50, 40},
        ClipCase{"larger_than_screen", -10, -10, 2000, 1200, 0, 0, 10, 10, 1920, 1080},
        ClipCase{"touching_right_edge", 1920, 0, 50, 50, 0, 0, 0, 0, 0, 0},
        ClipCase{"left_of_screen", -100, -100, 50, 50, 0, 0, 0, 0, 0, 0},
        ClipCase{"below_screen", 0, 1080, 10, 10, 0, 0, 0, 0, 0, 0},
        ClipCase{"zero_width", 10, 10, 0, 10, 0, 0, 0, 0, 0, 0},
        ClipCase{"negative_height", 10, 10, 10, -5, 0, 0, 0, 0, 0, 0},
        ClipCase{"edges_overflow_int", INT_MAX - 5, 0, 100, 10, 0, 0, 0, 0, 0, 0},
        ClipCase{"far_left_wide", INT_MIN, 0, INT_MAX, 10, 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

}  // namespace
