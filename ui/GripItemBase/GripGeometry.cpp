/*
 * Pure rectangle-and-grip geometry used by both GripItemBase and SelectionFrame. hitTest
 * classifies a point as a grip, inside or outside. cursorFor maps that anchor to a cursor. During
 * a drag, dragged applies each mouse delta to the rectangle for the anchor, and placeGrips then
 * recentres the eight grips on the new rectangle.
 */
#include "GripGeometry.h"

namespace GripGeometry {

void placeGrips(const QRectF& r, QRectF (&grips)[kGripCount]) {
    const qreal cx = r.left() + r.width() / 2;
    const qreal cy = r.top() + r.height() / 2;
    // The order follows the AnchorPos values 0-7, so grip i is the grip of anchor i.
    const QPointF points[kGripCount] = {
        {r.left(), r.top()},     {cx, r.top()},    {r.right(), r.top()},   {r.right(), cy},
        {r.right(), r.bottom()}, {cx, r.bottom()}, {r.left(), r.bottom()}, {r.left(), cy},
    };
    for (int i = 0; i < kGripCount; ++i)
        grips[i].moveCenter(points[i]);
}

AnchorPos hitTest(const QRectF& r, const QPointF& p, qreal margin) {
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const qreal m = margin;
    // Example with r=(0,0,100,50) and margin 5: p=(103,20) passes this test and, with x > 95, is
    // AnchorRight; p=(50,25) sets no flag and is AnchorInside.
    if (!(x - m < p.x() && p.x() < x + w + m && y - m < p.y() && p.y() < y + h + m))
        return AnchorOutside;
    const bool top = p.y() < y + m;
    // The !top means a point near both edges of a rectangle less than 2·margin tall counts as top.
    const bool bottom = !top && p.y() > y + h - m;
    if (p.x() < x + m)
        return top ? AnchorTopLeft : bottom ? AnchorBottomLeft : AnchorLeft;
    if (p.x() > x + w - m)
        return top ? AnchorTopRight : bottom ? AnchorBottomRight : AnchorRight;
    if (top)
        return AnchorTop;
    if (bottom)
        return AnchorBottom;
    // Reached only by points at least margin away from every edge.
    return r.contains(p) ? AnchorInside : AnchorOutside;
}

// Example: (0,0,100,50) with AnchorTopLeft and delta (10,-5) gives (10,-5,90,55). Dragging an edge
// past its opposite leaves a negative size; callers normalise it.
QRectF dragged(const QRectF& rect, AnchorPos anchor, const QPointF& delta) {
    const qreal dx = delta.x(), dy = delta.y();
    QRectF r = rect;
    switch (anchor) {
        case AnchorTopLeft:
            r.setLeft(r.left() + dx);
            r.setTop(r.top() + dy);
            break;
        case AnchorTop:
            r.setTop(r.top() + dy);
            break;
        case AnchorTopRight:
            r.setRight(r.right() + dx);
            r.setTop(r.top() + dy);
            break;
        case AnchorRight:
            r.setRight(r.right() + dx);
            break;
        case AnchorBottomRight:
            r.setRight(r.right() + dx);
            r.setBottom(r.bottom() + dy);
            break;
        case AnchorBottom:
            r.setBottom(r.bottom() + dy);
            break;
        case AnchorBottomLeft:
            r.setLeft(r.left() + dx);
            r.setBottom(r.bottom() + dy);
            break;
        case AnchorLeft:
            r.setLeft(r.left() + dx);
            break;
        case AnchorInside:
            r.translate(dx, dy);
            break;
        case AnchorNone:
        case AnchorOutside:
            break;
    }
    return r;
}

// Opposite corners share a diagonal cursor because they resize along the same diagonal.
Qt::CursorShape cursorFor(AnchorPos anchor) {
    switch (anchor) {
        case AnchorLeft:
        case AnchorRight:
            return Qt::SizeHorCursor;
        case AnchorTop:
        case AnchorBottom:
            return Qt::SizeVerCursor;
        case AnchorTopLeft:
        case AnchorBottomRight:
            return Qt::SizeFDiagCursor;
        case AnchorTopRight:
        case AnchorBottomLeft:
            return Qt::SizeBDiagCursor;
        case AnchorInside:
            return Qt::OpenHandCursor;
        case AnchorOutside:
        case AnchorNone:
            break;
    }
    return Qt::ArrowCursor;
}

}  // namespace GripGeometry
