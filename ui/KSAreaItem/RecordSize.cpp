/*
 * Example on a 1920x1080 screen: widths 100 and 112 give 96 and 128; height 101 gives 102.
 */
#include "RecordSize.h"

QSize recordSize(const QSize& selected, const QSize& screen) {
    const int W = selected.width(), H = selected.height();
    const int w = W <= screen.width() ? (W + 16) / 32 * 32 : screen.width() / 32 * 32;
    const int h = H <= screen.height() ? (H + 1) / 2 * 2 : screen.height() / 2 * 2;
    return QSize(w, h);
}
