#pragma once

#include <QByteArray>

class QPainter;

// A frame number drawn as 16 squares of kSide pixels in a row, white for 1 and black for 0, the
// most significant bit first; big enough to survive H.264 at any of the program's qualities.
struct FramePattern {
    static constexpr int kSide = 48;
    static constexpr int kBits = 16;

    static void paint(QPainter* painter, int x, int y, int number);
    // Reads the number back from a grey picture (8 bits a pixel, rows of width bytes) where the
    // row of squares begins at (x, y); -1 when a square is neither clearly white nor black.
    static int read(const QByteArray& grey, int width, int x, int y);
};
