/*
 * Builds and reads pool frames of four bytes per pixel, row by row, whose first four bytes also
 * hold a frame number.
 */
#include "Frames.h"

#include <cstring>

namespace Frames {

GXMemNode* make(ICommon& common, int width, int height, QRgb colour) {
    GXMemNode* node = common.gx_malloc(width * height * 4, 2);
    if (!node)
        return nullptr;
    auto* pixels = reinterpret_cast<quint32*>(node->data);
    for (int i = 0; i < width * height; ++i)
        pixels[i] = 0xff000000u | (colour & 0xffffffu);
    return node;
}

QRgb at(const GXMemNode* frame, int width, int x, int y) {
    quint32 pixel;
    // The byte offset is (y * width + x) * 4: at width 8, pixel (1, 2) starts at byte 68.
    std::memcpy(&pixel, frame->data + (size_t(y) * width + x) * 4, 4);
    return pixel & 0xffffffu;
}

void stamp(GXMemNode* frame, quint32 number) {
    std::memcpy(frame->data, &number, 4);
}

quint32 stampOf(const GXMemNode* frame) {
    quint32 number;
    std::memcpy(&number, frame->data, 4);
    return number;
}

}  // namespace Frames
