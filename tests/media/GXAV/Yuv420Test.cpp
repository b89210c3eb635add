/*
 * Tests the yuv420 helpers on pictures laid out as w × h luma bytes followed by chroma bytes
 * handled as pairs, w × h × 3 / 2 bytes in all. The rotations turn the luma plane and move each
 * chroma pair as a unit; the two clockwise functions agree. malloc_yuv420 sizes a buffer,
 * fill_yuv420_test writes each byte its index modulo 256 and returns the size, print_yuv420 dumps
 * rows and align rounds up to a multiple.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "yuv420.h"

namespace {

using Rotation = char* (*)(char*, char*, int, int);

// The 2 x 2 picture: luma 1 2 / 3 4, one chroma pair (5, 6).
std::vector<char> tinyPicture() {
    // Four luma bytes and one chroma pair make 2 × 2 × 3 / 2 = 6 bytes.
    return {1, 2, 3, 4, 5, 6};
}

struct RotationCase {
    const char* name;
    Rotation rotate;
    std::vector<char> expected;
};

class Yuv420Rotation : public testing::TestWithParam<RotationCase> {};

TEST_P(Yuv420Rotation, MovesLumaAndKeepsTheChromaPair) {
    std::vector<char> src = tinyPicture();
    std::vector<char> dst(6, 0);
    // Each rotation returns its destination pointer.
    EXPECT_EQ(GetParam().rotate(src.data(), dst.data(), 2, 2), dst.data());
    EXPECT_EQ(dst, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TwoByTwo, Yuv420Rotation,
    testing::Values(RotationCase{"right", yuv420_rotate_90_right, {3, 1, 4, 2, 5, 6}},
                    RotationCase{"left", yuv420_rotate_90_left, {2, 4, 1, 3, 5, 6}},
                    RotationCase{"reflect", yuv420_rotate_90_reflect, {1, 3, 2, 4, 5, 6}},
                    RotationCase{"degree90", rotateYUV420Degree90, {3, 1, 4, 2, 5, 6}}),
    [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

// A 4 x 2 picture has two chroma pairs side by side: a clockwise turn stacks them, the left
// one on top; a counter-clockwise turn the right one on top.
TEST(Yuv420, RotationsMoveChromaPairsAsUnits) {
    // luma 0..7, chroma pairs (10, 11) (12, 13)
    std::vector<char> src = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
    // Trace for the 4 × 2 luma 0 1 2 3 / 4 5 6 7: clockwise gives 2 × 4 rows 4 0 / 5 1 / 6 2 / 7
    // 3; counter-clockwise gives 3 7 / 2 6 / 1 5 / 0 4; reflect transposes to 0 4 / 1 5 / 2 6 / 3
    // 7.
    std::vector<char> right(12), left(12), degree90(12), reflect(12);
    yuv420_rotate_90_right(src.data(), right.data(), 4, 2);
    yuv420_rotate_90_left(src.data(), left.data(), 4, 2);
    yuv420_rotate_90_reflect(src.data(), reflect.data(), 4, 2);
    rotateYUV420Degree90(src.data(), degree90.data(), 4, 2);
    EXPECT_EQ(right, (std::vector<char>{4, 0, 5, 1, 6, 2, 7, 3, 10, 11, 12, 13}));
    EXPECT_EQ(left, (std::vector<char>{3, 7, 2, 6, 1, 5, 0, 4, 12, 13, 10, 11}));
    EXPECT_EQ(reflect, (std::vector<char>{0, 4, 1, 5, 2, 6, 3, 7, 10, 11, 12, 13}));
    EXPECT_EQ(degree90, right);
}

TEST(Yuv420, BackwardChromaRotationEqualsTheClockwiseOneOnALargerPicture) {
    const int w = 8, h = 6;
    char* src = malloc_yuv420(w, h);
    char* a = malloc_yuv420(w, h);
    char* b = malloc_yuv420(w, h);
    // For 8 × 6 the size is 72 bytes.
    const int size = fill_yuv420_test(src, w, h);
    rotateYUV420Degree90(src, a, w, h);
    yuv420_rotate_90_right(src, b, w, h);
    EXPECT_EQ(std::string(a, size), std::string(b, size));
    // Four turns to the right give the picture back.
    char* c = malloc_yuv420(w, h);
    // Each turn swaps the sides, so width and height alternate: b is 6 wide, c 8, a 6 and b 8
    // again.
    yuv420_rotate_90_right(b, c, h, w);
    yuv420_rotate_90_right(c, a, w, h);
    yuv420_rotate_90_right(a, b, h, w);
    EXPECT_EQ(std::string(b, size), std::string(src, size));
    free_yuv420(src);
    free_yuv420(a);
    free_yuv420(b);
    free_yuv420(c);
}

TEST(Yuv420, AllocatesAndFillsThePictureSize) {
    char* buffer = malloc_yuv420(4, 2);
    ASSERT_NE(buffer, nullptr);
    // A 4 × 2 picture takes 12 bytes, filled 0 to 11.
    EXPECT_EQ(fill_yuv420_test(buffer, 4, 2), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(buffer[i], i);
    }
    free_yuv420(buffer);

    char* big = malloc_yuv420(32, 16);  // 768 bytes: the fill wraps at 256
    EXPECT_EQ(fill_yuv420_test(big, 32, 16), 768);
    // Byte 300 holds 300 mod 256, which is 44.
    EXPECT_EQ(static_cast<unsigned char>(big[300]), 300 % 256);
    free_yuv420(big);
}

TEST(Yuv420, PrintDumpsRowsAsSignedValues) {
    // The last byte is expected to print as -1, a signed value.
    std::vector<char> picture = {1, 2, 3, 4, 5, static_cast<char>(0xFF)};
    testing::internal::CaptureStdout();
    EXPECT_EQ(print_yuv420(picture.data(), 2, 2, "tiny"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "--------------- yuv: tiny ----------------\n"
              "   1    2 \n"
              "   3    4 \n"
              "\n"
              "   5   -1 \n"
              "--------------------------------------\n"
              "\n");
}

TEST(Yuv420, AlignRoundsUpToTheUnit) {
    // 10 rounds up to 12, an exact multiple stays, and 0 stays 0.
    EXPECT_EQ(align(10, 4), 12);
    EXPECT_EQ(align(12, 4), 12);
    EXPECT_EQ(align(1, 32), 32);
    EXPECT_EQ(align(0, 16), 0);
}

TEST(Yuv420, OddSizesStayInsideTheBuffers) {
    // 3 x 3: luma rotated whole, one chroma pair; nothing outside either buffer is touched
    // (AddressSanitizer watches the exact-size heap blocks).
    char* src = malloc_yuv420(3, 3);
    char* dst = malloc_yuv420(3, 3);
    const int size = fill_yuv420_test(src, 3, 3);
    // 3 × 3 × 3 / 2 truncates 13.5 to 13 bytes.
    ASSERT_EQ(size, 13);
    yuv420_rotate_90_right(src, dst, 3, 3);
    // Source rows 0 1 2 / 3 4 5 / 6 7 8 turned clockwise read each column from the bottom up.
    EXPECT_EQ(std::string(dst, 9), std::string({6, 3, 0, 7, 4, 1, 8, 5, 2}));
    // The single chroma pair is copied unchanged.
    EXPECT_EQ(dst[9], 9);
    EXPECT_EQ(dst[10], 10);
    // These calls are checked only for staying inside both buffers.
    rotateYUV420Degree90(src, dst, 3, 3);
    yuv420_rotate_90_left(src, dst, 3, 3);
    yuv420_rotate_90_reflect(src, dst, 3, 3);
    free_yuv420(src);
    free_yuv420(dst);
}

}  // namespace
