#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include "MemBlock/GXMemPool.h"

// Pixel counts over pictures and frames, for checking where the watermark's text landed.
namespace Pixels {

// Pixels of picture whose colour is exactly colour at full opacity.
int countInImage(const QImage& picture, const QColor& colour);
// Pixels of the frame (width × height, B G R X) inside area whose colour is exactly colour.
int countInFrame(const GXMemNode* frame, int width, const QRect& area, QRgb colour);
// Pixels of the frame outside area that differ from background.
int changedOutside(const GXMemNode* frame, int width, int height, const QRect& area,
                   QRgb background);

}  // namespace Pixels
