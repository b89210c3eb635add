/*
 * Compares two screen grabs with one helper that finds the first and last pixels in a row's column
 * range whose red, green or blue differ. topmost_change grows a box from the first differing row
 * until a row without differences, and same_inside stops at the first differing row.
 */
#include "ScreenDiff.h"

namespace {

// The columns of one row where the two differ: first and last, or -1 when none.
std::pair<int, int> differing_columns(const QImage& a, const QImage& b, int y, int left,
                                      int right) {
    const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    int first = -1, last = -1;
    for (int x = left; x <= right; ++x) {
        // Alpha is ignored, so RGB32 grabs that differ only in the unused byte still count as
        // equal.
        if (qRed(rowA[x]) != qRed(rowB[x]) || qGreen(rowA[x]) != qGreen(rowB[x]) ||
            qBlue(rowA[x]) != qBlue(rowB[x])) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

}  // namespace

QRect topmost_change(const QImage& before, const QImage& after, const QRect& area) {
    if (before.size() != after.size())
        return {};
    const QRect inside = area & before.rect();
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto [first, last] =
            differing_columns(before, after, y, inside.left(), inside.right());
        if (first < 0) {
            if (!box.isNull())
                break;  // the band has ended
            continue;
        }
        box |= QRect(QPoint(first, y), QPoint(last, y));
    }
    return box;
}

bool same_inside(const QImage& a, const QImage& b, const QRect& area) {
    // A null first grab never counts as equal, so settled_grab keeps polling after a failed grab.
    if (a.isNull() || a.size() != b.size())
        return false;
    const QRect inside = area & a.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        if (differing_columns(a, b, y, inside.left(), inside.right()).first >= 0)
            return false;
    }
    return true;
}
