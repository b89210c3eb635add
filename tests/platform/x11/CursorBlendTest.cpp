#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CursorBlend.h"

namespace {

// A frame with guard bytes on both sides, so a write outside it shows.
class GuardedFrame {
public:
    static constexpr int kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;

    GuardedFrame(int width, int height, std::uint32_t bgrx)
        : m_width(width), m_bytes(std::size_t(kGuard) * 2 + std::size_t(width) * height * 4) {
        std::fill(m_bytes.begin(), m_bytes.end(), kGuardByte);
        for (int i = 0; i < width * height; ++i) {
            std::uint8_t* p = data() + i * 4;
            p[0] = bgrx & 0xff;
            p[1] = (bgrx >> 8) & 0xff;
            p[2] = (bgrx >> 16) & 0xff;
            p[3] = 0;
        }
    }
    std::uint8_t* data() { return m_bytes.data() + kGuard; }
    std::uint32_t rgb(int x, int y) {
        const std::uint8_t* p = data() + (y * m_width + x) * 4;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }
    bool guardsIntact() const {
        for (int i = 0; i < kGuard; ++i) {
            if (m_bytes[i] != kGuardByte || m_bytes[m_bytes.size() - 1 - i] != kGuardByte)
                return false;
        }
        return true;
    }

private:
    int m_width;
    std::vector<std::uint8_t> m_bytes;
};

TEST(CursorBlendTest, PremultipliedAlphaOverTheFrame) {
    struct Case {
        std::uint32_t cursor;  // premultiplied ARGB
        std::uint32_t under;   // frame pixel, 0xRRGGBB
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0xff123456, 0x808080, 0x123456},  // opaque: the cursor's colour
        {0x00000000, 0x808080, 0x808080},  // transparent: untouched
        {0x80000000, 0xffffff, 0x7f7f7f},  // half black over white: 255 × 127 / 255
        {0x80808080, 0x000000, 0x808080},  // half white over black: the premultiplied colour
        {0x80400000, 0x0000ff, 0x40007f},  // half red-ish over blue
    };
    for (const Case& c : cases) {
        GuardedFrame frame(1, 1, c.under);
        EXPECT_TRUE(blendCursor(frame.data(), 1, 1, 4, &c.cursor, 1, 1, 0, 0));
        EXPECT_EQ(frame.rgb(0, 0), c.expected) << std::hex << "cursor " << c.cursor;
    }
}

struct PlacementCase {
    const char* name;
    int left, top;
    int visible;  // cursor pixels inside the frame
};

class CursorPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// A 4 × 3 opaque cursor on a 10 × 8 frame at various places: exactly the overlapping pixels
// change, and nothing outside the frame is written.
TEST_P(CursorPlacementTest, DrawsOnlyTheOverlap) {
    const PlacementCase& c = GetParam();
    const int fw = 10, fh = 8, cw = 4, ch = 3;
    const std::vector<std::uint32_t> cursor(cw * ch, 0xffffffff);
    GuardedFrame frame(fw, fh, 0x000000);

    const bool touched =
        blendCursor(frame.data(), fw, fh, fw * 4, cursor.data(), cw, ch, c.left, c.top);

    int white = 0;
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) {
            const bool inCursor = x >= c.left && x < c.left + cw && y >= c.top && y < c.top + ch;
            EXPECT_EQ(frame.rgb(x, y), inCursor ? 0xffffffu : 0u) << x << "," << y;
            white += frame.rgb(x, y) == 0xffffff;
        }
    }
    EXPECT_EQ(white, c.visible);
    EXPECT_EQ(touched, c.visible > 0);
    EXPECT_TRUE(frame.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CursorPlacementTest,
    ::testing::Values(PlacementCase{"inside", 3, 2, 12}, PlacementCase{"top_left_corner", 0, 0, 12},
                      PlacementCase{"cut_left", -2, 2, 6}, PlacementCase{"cut_top", 3, -1, 8},
                      PlacementCase{"cut_right", 8, 2, 6}, PlacementCase{"cut_bottom", 3, 6, 8},
                      PlacementCase{"cut_bottom_right", 8, 7, 2},
                      PlacementCase{"left_of_frame", -4, 2, 0},
                      PlacementCase{"below_frame", 3, 8, 0},
                      PlacementCase{"far_away", 1 << 30, -(1 << 30), 0}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        return std::string(info.param.name);
    });

TEST(CursorBlendTest, NullOrEmptyInputsDrawNothing) {
    std::uint32_t pixel = 0xffffffff;
    GuardedFrame frame(2, 2, 0);
    EXPECT_FALSE(blendCursor(nullptr, 2, 2, 8, &pixel, 1, 1, 0, 0));
    EXPECT_FALSE(blendCursor(frame.data(), 2, 2, 8, nullptr, 1, 1, 0, 0));
    EXPECT_FALSE(blendCursor(frame.data(), 2, 2, 8, &pixel, 0, 1, 0, 0));
    EXPECT_FALSE(blendCursor(frame.data(), 0, 2, 8, &pixel, 1, 1, 0, 0));
    EXPECT_FALSE(blendCursor(frame.data(), 2, 2, 4, &pixel, 1, 1, 0, 0));  // stride too short
    EXPECT_EQ(frame.rgb(0, 0), 0u);
}

// The grabber draws into the on-screen part of a frame only: a window of a larger frame, rows
// a full frame stride apart. Pixels beside the window stay as they were.
TEST(CursorBlendTest, StaysInsideAWindowOfALargerFrame) {
    const int fw = 6, fh = 5;
    GuardedFrame frame(fw, fh, 0x000000);
    const std::vector<std::uint32_t> cursor(9, 0xffffffff);  // 3 x 3, opaque white
    // Window: columns 1..3, rows 1..2 (3 x 2); the cursor covers its columns 2..4, rows 0..2.
    std::uint8_t* window = frame.data() + (1 * fw + 1) * 4;
    EXPECT_TRUE(blendCursor(window, 3, 2, fw * 4, cursor.data(), 3, 3, 1, 0));
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) {
            const bool expectWhite = x >= 2 && x <= 3 && y >= 1 && y <= 2;
            EXPECT_EQ(frame.rgb(x, y), expectWhite ? 0xffffffu : 0u) << x << "," << y;
        }
    }
    EXPECT_TRUE(frame.guardsIntact());
}

}  // namespace
