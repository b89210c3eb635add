/*
 * Renders the watermark into a transparent image the size of its rectangle. The pixel size starts
 * at three quarters of the height and shrinks until the text's advance fits the width. The text is
 * then drawn twice, left-aligned and vertically centred: first as a translucent black shadow
 * offset down and right, then in its colour on top.
 */
#include "WatermarkRenderer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {
// Leaves room above and below the glyphs inside the rectangle.
constexpr double kHeightShare = 0.75;
constexpr int kMinPixelSize = 6;
constexpr int kShadowAlpha = 140;

QFont fontOfSize(int pixelSize) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}
}  // namespace

int WatermarkRenderer::fittingPixelSize(const QString& text, const QSize& size) {
    // Example: a height of 48 starts at 36; a text still too wide then tries 32, 28, 25 and so on,
    // down to kMinPixelSize at most.
    int pixelSize = std::max(kMinPixelSize, static_cast<int>(size.height() * kHeightShare));
    // Shrinking by a tenth a step reaches the fit in a handful of measurements.
    while (pixelSize > kMinPixelSize &&
           QFontMetrics(fontOfSize(pixelSize)).horizontalAdvance(text) > size.width())
        pixelSize = std::max(kMinPixelSize, pixelSize * 9 / 10);
    return pixelSize;
}

QImage WatermarkRenderer::render(const QString& text, const QSize& size, const QColor& colour) {
    // Clamping keeps a zero or negative size from producing a null QImage.
    const QSize area(std::max(1, size.width()), std::max(1, size.height()));
    QImage picture(area, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (text.isEmpty())
        return picture;

    const int pixelSize = fittingPixelSize(text, area);
    const int shadow = std::max(1, pixelSize / 16);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(fontOfSize(pixelSize));
    const QRect box(QPoint(0, 0), area);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(QColor(0, 0, 0, kShadowAlpha));
    painter.drawText(box.translated(shadow, shadow), flags, text);
    painter.setPen(colour);
    painter.drawText(box, flags, text);
    return picture;
}
