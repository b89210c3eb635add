#pragma once

#include <QSize>

// The size actually recorded for a selected size on a screen: the width to the nearest multiple
// of 32 (halves up), the height up to an even number; a selection larger than the screen takes
// the screen's size rounded down instead. The result may reach past the selection or the
// screen; the grabber fills what lies outside the screen with black.
QSize recordSize(const QSize& selected, const QSize& screen);

// Neither side of a recording may be smaller than this.
constexpr int kMinRecordSide = 64;

inline bool recordSizeAllowed(const QSize& size) {
    return size.width() >= kMinRecordSide && size.height() >= kMinRecordSide;
}
