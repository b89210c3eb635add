#pragma once

#include <QPointF>
#include <QRectF>
#include <Qt>

// Where a point lies on a rectangle with grips: a grip 0-7 (clockwise from the top-left
// corner), inside away from the grips, or outside. Scene items (GripItemBase) treat both of the
// last as AnchorNone; the area selector moves the selection from inside.
enum AnchorPos {
    AnchorTopLeft = 0,
    AnchorTop = 1,
    AnchorTopRight = 2,
    AnchorRight = 3,
    AnchorBottomRight = 4,
    AnchorBottom = 5,
    AnchorBottomLeft = 6,
    AnchorLeft = 7,
    AnchorInside = 8,
    AnchorNone = 16,  // a scene item's "no grip"
    AnchorOutside = 17,
};

// The grip geometry shared by the scene items and the area selector: where the eight grips
// sit, which one a point hits, and how dragging one changes the rectangle. Pure functions.
namespace GripGeometry {

constexpr int kGripCount = 8;

// Centres each grip (keeping its size) on its corner or edge midpoint of r.
void placeGrips(const QRectF& r, QRectF (&grips)[kGripCount]);
// The grip under p when p lies strictly within margin of an edge of r; else AnchorInside when r
// contains p, AnchorOutside when it does not.
AnchorPos hitTest(const QRectF& r, const QPointF& p, qreal margin);
// r with the edges named by anchor moved by delta (the opposite edges stay); AnchorInside moves
// the whole rectangle; any other anchor leaves r as it is. Not normalised.
QRectF dragged(const QRectF& r, AnchorPos anchor, const QPointF& delta);
// The mouse cursor over anchor: a resize arrow along the grip's direction, an open hand inside
// (where a drag moves the rectangle), the arrow elsewhere.
Qt::CursorShape cursorFor(AnchorPos anchor);

}  // namespace GripGeometry
