/*
 * Counts pixels that exactly match a colour, either in a QImage or in a raw frame read through
 * Frames::at, and counts frame pixels outside an area that differ from a background; each function
 * scans its region row by row.
 */
#include "Pixels.h"

#include "Frames.h"

namespace Pixels {

int countInImage(const QImage& picture, const QColor& colour) {
    // Converting first lets every scan line be read as QRgb whatever the source format, so
    // colour.rgba() matches bit for bit, alpha included.
    const QImage plain = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb wanted = colour.rgba();
    int count = 0;
    for (int y = 0; y < plain.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x)
            count += row[x] == wanted ? 1 : 0;
    }
    return count;
}

int countInFrame(const GXMemNode* frame, int width, const QRect& area, QRgb colour) {
    int count = 0;
    // QRect's bottom() and right() are inclusive, so these loops cover the area exactly.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += Frames::at(frame, width, x, y) == (colour & 0xffffffu) ? 1 : 0;
    return count;
}

int changedOutside(const GXMemNode* frame, int width, int height, const QRect& area,
                   QRgb background) {
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!area.contains(x, y) && Frames::at(frame, width, x, y) != (background & 0xffffffu))
                ++count;
    return count;
}

}  // namespace Pixels
