#pragma once

#include <QRgb>

#include "ICommon.h"
#include "MemBlock/GXMemPool.h"

// Video frames for the tests: width × height pixels of B, G, R, X from the services' pool.
namespace Frames {

// A frame of one colour; null when the pool has none.
GXMemNode* make(ICommon& common, int width, int height, QRgb colour);
// The colour at (x, y) as 0xRRGGBB.
QRgb at(const GXMemNode* frame, int width, int x, int y);
// Stamps a number into the frame's first pixel, so a test can follow frames through a queue.
void stamp(GXMemNode* frame, quint32 number);
quint32 stampOf(const GXMemNode* frame);

}  // namespace Frames
