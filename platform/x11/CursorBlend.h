#pragma once

#include <cstdint>

// Draws a cursor image into a frame of 4-byte B, G, R, X pixels whose rows are stride bytes apart
// (a frame, or a part of a larger one).
// The cursor is premultiplied ARGB, one uint32 per pixel, rows of cursorWidth, as XFixes hands it
// out. (left, top) is where the cursor's top-left pixel lands in the frame; any part outside the
// frame is skipped, so the cursor may sit partly or wholly off the frame.
// Returns true when at least one frame pixel was touched.
bool blendCursor(std::uint8_t* frame, int frameWidth, int frameHeight, int stride,
                 const std::uint32_t* cursor, int cursorWidth, int cursorHeight, int left, int top);
