// Screen pictures to YUV 4:2:0 with libyuv: the BT.601 limited-range values of flat colours, at
// the source size and scaled (the live output sizes, odd ones included), whatever the unused
// fourth byte holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GX_VideoConvert.h"

namespace {

struct ColourCase {
    const char* name;
    int r, g, b;
};

// BT.601, limited range, 8-bit (ITU-R BT.601 in integer form).
int lumaOf(const ColourCase& c) {
    return ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16;
}
int blueDiffOf(const ColourCase& c) {
    return ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128;
}
int redDiffOf(const ColourCase& c) {
    return ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128;
}

struct Size {
    int w, h;
};

class VideoConvert : public ::testing::TestWithParam<std::tuple<ColourCase, Size>> {};

TEST_P(VideoConvert, FlatColourGivesItsBt601LimitedRangeValues) {
    const auto& [colour, out] = GetParam();
    constexpr int kW = 64, kH = 36;
    std::vector<std::uint8_t> bgrx(size_t(kW) * kH * 4);
    for (size_t i = 0; i < bgrx.size(); i += 4) {
        bgrx[i] = std::uint8_t(colour.b);
        bgrx[i + 1] = std::uint8_t(colour.g);
        bgrx[i + 2] = std::uint8_t(colour.r);
        bgrx[i + 3] = (i / 4) % 2 ? 0xff : 0x00;  // carries no colour
    }
    const int cw = (out.w + 1) / 2, ch = (out.h + 1) / 2;
    std::vector<std::uint8_t> y(size_t(out.w) * out.h), u(size_t(cw) * ch), v(size_t(cw) * ch);
    std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {out.w, cw, cw};

    GX::GX_VideoConvert convert(kW, kH, out.w, out.h);
    ASSERT_TRUE(convert.convert(bgrx.data(), kW * 4, planes, strides));
    constexpr int kTolerance = 2;  // libyuv rounds a little differently
    for (std::uint8_t value : y)
        ASSERT_NEAR(value, lumaOf(colour), kTolerance);
    for (std::uint8_t value : u)
        ASSERT_NEAR(value, blueDiffOf(colour), kTolerance);
    for (std::uint8_t value : v)
        ASSERT_NEAR(value, redDiffOf(colour), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoConvert,
    ::testing::Combine(::testing::Values(ColourCase{"red", 255, 0, 0},
                                         ColourCase{"green", 0, 255, 0},
                                         ColourCase{"blue", 0, 0, 255},
                                         ColourCase{"white", 255, 255, 255},
                                         ColourCase{"black", 0, 0, 0},
                                         ColourCase{"grey", 128, 128, 128}),
                       ::testing::Values(Size{64, 36}, Size{32, 18}, Size{21, 13})),
    [](const auto& info) {
        const Size size = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(size.w) + "x" +
               std::to_string(size.h);
    });

// Different colours side by side stay where they were: B and R are not swapped, the rows are
// not flipped.
TEST(VideoConvertLayout, LeftRedRightBlueTopToBottom) {
    constexpr int kW = 8, kH = 4;
    std::vector<std::uint8_t> bgrx(size_t(kW) * kH * 4, 0);
    for (int row = 0; row < kH; ++row)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &bgrx[(size_t(row) * kW + x) * 4];
            (x < kW / 2 ? p[2] : p[0]) = 255;  // red left, blue right
            if (row < kH / 2)
                p[1] = 255;  // green added at the top
        }
    std::vector<std::uint8_t> y(kW * kH), u(kW * kH / 4), v(kW * kH / 4);
    std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {kW, kW / 2, kW / 2};
    GX::GX_VideoConvert convert(kW, kH, kW, kH);
    ASSERT_TRUE(convert.convert(bgrx.data(), kW * 4, planes, strides));
    // Yellow (top left) is the brightest, blue (bottom right) the darkest.
    EXPECT_NEAR(y[0], 210, 2);
    EXPECT_NEAR(y[kW * kH - 1], 41, 2);
    // Red left has V high, blue right U high.
    const int bottomLeft = kW / 2, bottomRight = kW / 2 + kW / 2 - 1;  // chroma row 1
    EXPECT_GT(v[bottomLeft], u[bottomLeft]);    // red
    EXPECT_GT(u[bottomRight], v[bottomRight]);  // blue
}

}  // namespace
