#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Draws the watermark text into a picture of its own: transparent background, the text in its
// colour over a soft dark shadow (readable on light and dark screens alike), as large as fits.
// Pure function of its arguments; safe from any thread that may paint on a QImage.
class WatermarkRenderer {
public:
    // A picture of exactly size (at least 1 × 1), premultiplied ARGB so the mixer can draw it
    // over a frame with ordinary alpha blending.
    static QImage render(const QString& text, const QSize& size, const QColor& colour);

    // The largest pixel size, not above the height's budget, at which text fits the width.
    static int fittingPixelSize(const QString& text, const QSize& size);
};
