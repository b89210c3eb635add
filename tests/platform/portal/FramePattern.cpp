/*
 * Paints a number as a row of squares and reads it back by sampling only the centre pixel of each
 * square, most significant bit first.
 */
#include "FramePattern.h"

#include <QPainter>

void FramePattern::paint(QPainter* painter, int x, int y, int number) {
    for (int bit = 0; bit < kBits; ++bit) {
        const bool one = (number >> (kBits - 1 - bit)) & 1;
        painter->fillRect(x + bit * kSide, y, kSide, kSide, one ? Qt::white : Qt::black);
    }
}

int FramePattern::read(const QByteArray& grey, int width, int x, int y) {
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int at = (y + kSide / 2) * width + x + bit * kSide + kSide / 2;
        if (at < 0 || at >= grey.size())
            return -1;
        const int level = static_cast<unsigned char>(grey[at]);
        // Grey levels 81 to 175 are ambiguous, so the whole number is rejected.
        if (level > 80 && level < 176)
            return -1;
        number = number * 2 + (level >= 176 ? 1 : 0);
    }
    return number;
}
