#include "VideoSize.h"

namespace VideoSize {

bool scaleForLevel(int level, int& width, int& height) {
    if (level < kLowestScaleLevel || level > kHighestScaleLevel)
        return false;
    const double factor = (8 - level) / 8.0;
    width = static_cast<int>(factor * width) / 32 * 32;
    height = static_cast<int>(factor * height) / 2 * 2;
    return true;
}

int fileBitrate(int width, int height, int q) {
    if (q == 0)
        return 0;
    const double pixels = double(width) * double(height);
    // Falls with the quality step, plus a floor that grows with the picture.
    const double rate =
        (1.0 - q * 0.1999) * (pixels * 1.5 * 0.5) / 1000.0 + (pixels * 200.0) / 1049088.0;
    return static_cast<int>(rate);
}

}  // namespace VideoSize
