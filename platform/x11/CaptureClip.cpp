/*
 * Clips a capture rectangle to a screen with 64-bit edges and returns the overlap's corner both on
 * the screen and inside the frame, or an all-zero clip when nothing overlaps.
 */
#include "CaptureClip.h"

#include <algorithm>
#include <cstdint>

CaptureClip CaptureClip::compute(int x, int y, int width, int height, int screenWidth,
                                 int screenHeight) {
    CaptureClip clip;
    if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return clip;
    // 64-bit edges: x + width may not fit in an int for rectangles far off the screen.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + width, screenWidth);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + height, screenHeight);
    if (right <= left || bottom <= top)
        return clip;
    clip.screenX = int(left);
    clip.screenY = int(top);
    // Example: x -10, width 100 and a screen 1920 wide give left 0, right 90, frameX 10 and width
    // 90.
    clip.frameX = int(left - x);
    clip.frameY = int(top - y);
    clip.width = int(right - left);
    clip.height = int(bottom - top);
    return clip;
}
