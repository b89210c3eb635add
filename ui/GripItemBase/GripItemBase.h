#pragma once

#include <QGraphicsObject>
#include <QPointF>
#include <QRectF>

class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QPainter;
class QStyleOptionGraphicsItem;
class QWidget;

// The grip positions on an item's rectangle, clockwise from the top-left corner.
enum AnchorPos {
    AnchorTopLeft = 0,
    AnchorTop = 1,
    AnchorTopRight = 2,
    AnchorRight = 3,
    AnchorBottomRight = 4,
    AnchorBottom = 5,
    AnchorBottomLeft = 6,
    AnchorLeft = 7,
    AnchorNone = 16,  // inside the rectangle or away from it
};

// A scene picture with a rectangle of its own and eight square grips on its corners and edge
// midpoints: hovering a grip shows a resize cursor, dragging a grip resizes, dragging the inside
// moves. The outline and the grips are drawn while the item is selected.
// Called on the GUI thread only.
class GripItemBase : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr int kGripCount = 8;
    static constexpr qreal kGripSize = 5;
    // How close (strictly less than) a point must be to an edge to hit its grip.
    static constexpr qreal kHitMargin = 5;

    explicit GripItemBase(QGraphicsItem* parent = nullptr);
    ~GripItemBase() override;

    // Called after every drag step, so that a derived item can follow its new rectangle.
    virtual void update_view();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget = nullptr) override;

    // The item's rectangle in item coordinates; setting it also places the grips anew.
    QRectF itemRect() const { return m_rect; }
    void setItemRect(const QRectF& rect);

    void adjustPos();
    // Centres each grip on its point of boundingRect().
    void initAnchorPos();
    // The grip under p (item coordinates); also remembered as the current anchor.
    AnchorPos atouchPos(const QPointF& p);
    // Hit test at p, then the matching resize cursor (an arrow away from the grips).
    void changeCursor(const QPointF& p);
    // Moves the edges named by anchor by delta; the opposite edges stay. Always true.
    bool changeRect(AnchorPos anchor, const QPointF& delta);

    QRectF grip(int index) const { return m_grips[index]; }
    AnchorPos currentAnchor() const { return m_anchor; }

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QRectF m_rect;
    QRectF m_grips[kGripCount];
    AnchorPos m_anchor = AnchorNone;
    QPointF m_pressPos;
};
