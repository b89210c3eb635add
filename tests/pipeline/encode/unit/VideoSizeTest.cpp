// The live output sizes of the scale levels and the file recording's video bit rates.
#include <gtest/gtest.h>

#include "VideoSize.h"

namespace {

struct ScaleCase {
    int width, height, level;
    int expectedWidth, expectedHeight;
};

class ScaleLevelTest : public ::testing::TestWithParam<ScaleCase> {};

// Every scaled size has a width that is a multiple of 32 and an even height.
TEST_P(ScaleLevelTest, ScalesToEncoderFriendlySizes) {
    const ScaleCase& c = GetParam();
    int w = c.width, h = c.height;
    ASSERT_TRUE(VideoSize::scaleForLevel(c.level, w, h));
    EXPECT_EQ(w, c.expectedWidth);
    EXPECT_EQ(h, c.expectedHeight);
    EXPECT_EQ(w % 32, 0);
    EXPECT_EQ(h % 2, 0);
}

// Worked cases: 1280 x 720 at level 1 gives 1120 x 630. 1001 x 701 at level 0 gives 992 (31 x 32,
// the nearest multiple of 32 below) by 700 (the even number below 701).
INSTANTIATE_TEST_SUITE_P(
    Levels, ScaleLevelTest,
    ::testing::Values(ScaleCase{1920, 1080, 0, 1920, 1080}, ScaleCase{1920, 1080, 2, 1440, 810},
                      ScaleCase{1920, 1080, 4, 960, 540}, ScaleCase{1920, 1080, 7, 224, 134},
                      ScaleCase{1280, 720, 0, 1280, 720}, ScaleCase{1280, 720, 1, 1120, 630},
                      ScaleCase{1280, 720, 3, 800, 450}, ScaleCase{1280, 720, 7, 160, 90},
                      // Odd sizes of a dragged rectangle are rounded down, never up.
                      ScaleCase{1001, 701, 0, 992, 700}));

// Levels -1, 8 and 100 are refused, and the width and height passed in stay unchanged.
TEST(ScaleLevel, LevelsOutsideTheTableLeaveTheSizeAlone) {
    for (int level : {-1, 8, 100}) {
        int w = 1280, h = 720;
        EXPECT_FALSE(VideoSize::scaleForLevel(level, w, h)) << level;
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
    }
}

struct BitrateCase {
    int width, height, quality, kb;
};

class FileBitrateTest : public ::testing::TestWithParam<BitrateCase> {};

TEST_P(FileBitrateTest, FollowsTheQualityStep) {
    const BitrateCase& c = GetParam();
    EXPECT_EQ(VideoSize::fileBitrate(c.width, c.height, c.quality), c.kb);
}

// Bit rates in kb: 1280 x 720 gives 728 at step 1 and 176 at step 5, 1920 x 1080 gives 1639 at
// step 1, and step 0 gives 0 at either size.
INSTANTIATE_TEST_SUITE_P(Steps, FileBitrateTest,
                         ::testing::Values(BitrateCase{1280, 720, 1, 728},
                                           BitrateCase{1280, 720, 5, 176},
                                           BitrateCase{1280, 720, 0, 0},
                                           BitrateCase{1920, 1080, 1, 1639},
                                           BitrateCase{1920, 1080, 0, 0}));

}  // namespace
