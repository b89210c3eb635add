/*
 * Holds the selection rectangle and its grips on a desktop of fixed size. Every drag goes through
 * changeRect, which clamps the result with adjusted before the grips move; setRect stores whatever
 * it is given.
 */
#include "SelectionFrame.h"

SelectionFrame::SelectionFrame(const QSizeF& desktop) : m_desktop(desktop) {
    for (QRectF& grip : m_grips)
        grip = QRectF(0, 0, kGripSize, kGripSize);
}

void SelectionFrame::setRect(const QRectF& rect) {
    m_rect = rect;
    placeGrips();
}

void SelectionFrame::placeGrips() {
    GripGeometry::placeGrips(m_rect, m_grips);
}

AnchorPos SelectionFrame::hitTest(const QPointF& p) const {
    return GripGeometry::hitTest(m_rect, p, kHitMargin);
}

void SelectionFrame::changeRect(AnchorPos anchor, const QPointF& delta) {
    // AnchorNone and AnchorOutside have values above AnchorInside, so only the grips 0-7 and
    // inside drags get past here.
    if (anchor > AnchorInside)
        return;  // outside: nothing to drag
    setRect(adjusted(GripGeometry::dragged(m_rect, anchor, delta)));
}

QRectF SelectionFrame::adjusted(const QRectF& r) const {
    QRectF n = r.normalized();
    const qreal width = m_desktop.width(), height = m_desktop.height();
    if (QRectF(0, 0, width, height).contains(n))
        return n;
    // The checks read the normalised rectangle: an edge dragged over its opposite must not turn
    // a large selection into the minimum one.
    if (n.width() > width)
        n.setWidth(width);
    if (n.height() > height)
        n.setHeight(height);
    // The minimum applies only to a rectangle that reaches past the desktop. Example on 1920x1080:
    // (-50,10,60,40) becomes 100 wide and 80 tall, then moves to left 0, giving (0,10,100,80).
    if (n.width() < 100)
        n.setWidth(100);
    if (n.height() < 80)
        n.setHeight(80);
    if (n.top() < 0)
        n.moveTop(0);
    if (n.left() < 0)
        n.moveLeft(0);
    // Width and height were already cut to the desktop, so pushing one edge back cannot push the
    // opposite edge out.
    if (n.bottom() > height)
        n.moveTop(height - n.height());
    if (n.right() > width)
        n.moveLeft(width - n.width());
    return n;
}
