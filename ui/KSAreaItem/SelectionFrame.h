#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "GripGeometry.h"

// The geometry of the area selection on a desktop snapshot: the rectangle and its eight grips
// (placed, hit and dragged as the scene items' grips, GripGeometry) and the rules that keep it
// on the snapshot. Plain value; GUI thread only.
class SelectionFrame {
public:
    static constexpr int kGripCount = GripGeometry::kGripCount;
    static constexpr qreal kGripSize = 4;
    static constexpr qreal kHitMargin = 5;

    explicit SelectionFrame(const QSizeF& desktop = QSizeF());

    QSizeF desktop() const { return m_desktop; }
    QRectF rect() const { return m_rect; }
    // Sets the rectangle as it is and places the grips on it.
    void setRect(const QRectF& rect);
    QRectF grip(int index) const { return m_grips[index]; }

    // Hit test with the grips' margin (strict comparisons).
    AnchorPos hitTest(const QPointF& p) const;
    // Drags the edges named by the anchor, or the whole rectangle for AnchorInside, by delta;
    // then keeps the result on the desktop (adjusted) and places the grips anew.
    void changeRect(AnchorPos anchor, const QPointF& delta);
    // A rectangle that lies on the desktop stays as it is (normalised). One that reaches past it
    // is cut to the desktop's size, grown to at least 100 × 80 and pushed back inside.
    QRectF adjusted(const QRectF& r) const;

private:
    void placeGrips();

    QSizeF m_desktop;
    QRectF m_rect;
    QRectF m_grips[kGripCount];
};
