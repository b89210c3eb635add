#pragma once

#include <QImage>
#include <QRect>

// Comparisons of two grabs of the same screen (same size, Format_RGB32).

// The box around the topmost band of rows in which the two differ inside `area`: from the first
// row with a difference down to the last of the rows that follow it without a gap. When nothing
// above it changed, that is a widget that changed its look. Empty when nothing differs.
QRect topmost_change(const QImage& before, const QImage& after, const QRect& area);

// True when the two are equal, pixel for pixel, inside `area`.
bool same_inside(const QImage& a, const QImage& b, const QRect& area);
