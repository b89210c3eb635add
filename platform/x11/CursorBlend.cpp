/*
 * Draws a premultiplied ARGB cursor image onto a frame of 4-byte pixels at (left, top), clipped to
 * the frame. It returns false for invalid input or when no cursor pixel lands inside the frame.
 */
#include "CursorBlend.h"

#include <algorithm>
#include <cstdint>

namespace {

// dst' = src + dst × (255 − alpha) / 255, rounded; src is already multiplied by alpha.
inline std::uint8_t over(std::uint32_t src, std::uint8_t dst, std::uint32_t inverseAlpha) {
    // Adding 127 rounds the division. Example: dst 200 with alpha 128 gives inverse 127 and (25400
    // + 127) / 255 = 100, then src is added and the sum is clamped to 255.
    const std::uint32_t value = src + (dst * inverseAlpha + 127) / 255;
    return std::uint8_t(std::min<std::uint32_t>(value, 255));
}

}  // namespace

bool blendCursor(std::uint8_t* frame, int frameWidth, int frameHeight, int stride,
                 const std::uint32_t* cursor, int cursorWidth, int cursorHeight, int left,
                 int top) {
    if (!frame || !cursor || frameWidth <= 0 || frameHeight <= 0 || stride < frameWidth * 4 ||
        cursorWidth <= 0 || cursorHeight <= 0)
        return false;
    // Visible part of the cursor, in cursor coordinates; 64-bit so far-away positions cannot wrap.
    const std::int64_t firstCol = std::max<std::int64_t>(0, -std::int64_t(left));
    const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t(top));
    // Example: frameWidth 100, left 90 and cursorWidth 32 give endCol 10, so only 10 columns are
    // drawn.
    const std::int64_t endCol =
        std::min<std::int64_t>(cursorWidth, std::int64_t(frameWidth) - left);
    const std::int64_t endRow =
        std::min<std::int64_t>(cursorHeight, std::int64_t(frameHeight) - top);
    if (firstCol >= endCol || firstRow >= endRow)
        return false;

    for (std::int64_t row = firstRow; row < endRow; ++row) {
        const std::uint32_t* src = cursor + row * cursorWidth;
        std::uint8_t* dst = frame + (top + row) * std::int64_t(stride) + (left + firstCol) * 4;
        for (std::int64_t col = firstCol; col < endCol; ++col, dst += 4) {
            const std::uint32_t argb = src[col];
            const std::uint32_t alpha = argb >> 24;
            // A fully transparent pixel leaves the frame byte unchanged.
            if (alpha == 0)
                continue;
            const std::uint32_t inverse = 255 - alpha;
            // The low byte goes to dst[0], bits 8–15 to dst[1] and bits 16–23 to dst[2]; dst[3] is
            // never written.
            dst[0] = over(argb & 0xff, dst[0], inverse);
            dst[1] = over((argb >> 8) & 0xff, dst[1], inverse);
            dst[2] = over((argb >> 16) & 0xff, dst[2], inverse);
        }
    }
    return true;
}
