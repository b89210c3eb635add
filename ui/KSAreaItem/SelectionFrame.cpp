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
    const QRectF& r = m_rect;
    const qreal cx = r.left() + r.width() / 2;
    const qreal cy = r.top() + r.height() / 2;
    const QPointF points[kGripCount] = {
        {r.left(), r.top()},     {cx, r.top()},    {r.right(), r.top()},   {r.right(), cy},
        {r.right(), r.bottom()}, {cx, r.bottom()}, {r.left(), r.bottom()}, {r.left(), cy},
    };
    for (int i = 0; i < kGripCount; ++i)
        m_grips[i].moveCenter(points[i]);
}

AnchorPos SelectionFrame::hitTest(const QPointF& p) const {
    const qreal x = m_rect.x(), y = m_rect.y(), w = m_rect.width(), h = m_rect.height();
    const qreal m = kHitMargin;
    if (!(x - m < p.x() && p.x() < x + w + m && y - m < p.y() && p.y() < y + h + m))
        return AnchorOutside;
    const bool top = p.y() < y + m;
    const bool bottom = !top && p.y() > y + h - m;
    if (p.x() < x + m)
        return top ? AnchorTopLeft : bottom ? AnchorBottomLeft : AnchorLeft;
    if (p.x() > x + w - m)
        return top ? AnchorTopRight : bottom ? AnchorBottomRight : AnchorRight;
    if (top)
        return AnchorTop;
    if (bottom)
        return AnchorBottom;
    return m_rect.contains(p) ? AnchorInside : AnchorOutside;
}

void SelectionFrame::changeRect(AnchorPos anchor, const QPointF& delta) {
    const qreal dx = delta.x(), dy = delta.y();
    QRectF r = m_rect;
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
        case AnchorOutside:
            return;
    }
    setRect(adjusted(r));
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
    if (n.width() < 100)
        n.setWidth(100);
    if (n.height() < 80)
        n.setHeight(80);
    if (n.top() < 0)
        n.moveTop(0);
    if (n.left() < 0)
        n.moveLeft(0);
    if (n.bottom() > height)
        n.moveTop(height - n.height());
    if (n.right() > width)
        n.moveLeft(width - n.width());
    return n;
}
