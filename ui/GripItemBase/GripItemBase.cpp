#include "GripItemBase.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

GripItemBase::GripItemBase(QGraphicsItem* parent) : QGraphicsObject(parent) {
    for (QRectF& grip : m_grips)
        grip = QRectF(0, 0, kGripSize, kGripSize);
    setFlags(ItemIsMovable | ItemIsSelectable);
    setAcceptHoverEvents(true);
}

GripItemBase::~GripItemBase() = default;

void GripItemBase::update_view() {}

void GripItemBase::adjustPos() {}

QRectF GripItemBase::boundingRect() const {
    return m_rect;
}

void GripItemBase::setItemRect(const QRectF& rect) {
    prepareGeometryChange();
    m_rect = rect;
    initAnchorPos();
}

void GripItemBase::initAnchorPos() {
    GripGeometry::placeGrips(boundingRect(), m_grips);
}

AnchorPos GripItemBase::atouchPos(const QPointF& p) {
    const AnchorPos hit = GripGeometry::hitTest(m_rect, p, kHitMargin);
    // Inside and outside alike: no grip, the item moves.
    m_anchor = hit == AnchorInside || hit == AnchorOutside ? AnchorNone : hit;
    return m_anchor;
}

void GripItemBase::changeCursor(const QPointF& p) {
    // atouchPos never answers "inside": a scene item is moved by Qt, with the arrow.
    setCursor(GripGeometry::cursorFor(atouchPos(p)));
}

bool GripItemBase::changeRect(AnchorPos anchor, const QPointF& delta) {
    if (anchor < AnchorTopLeft || anchor > AnchorLeft)
        return true;  // no grip: nothing to resize
    const QRectF r = GripGeometry::dragged(m_rect, anchor, delta);
    // The scene indexes items by their bounding rectangle; it must hear of the change first.
    prepareGeometryChange();
    m_rect = r;
    initAnchorPos();
    m_rect = m_rect.normalized();
    return true;
}

void GripItemBase::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    changeCursor(event->pos());
    QGraphicsObject::hoverMoveEvent(event);
}

void GripItemBase::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    m_pressPos = event->pos();
    // A press on a grip resizes; anywhere else the base class moves the item.
    setFlag(ItemIsMovable, m_anchor == AnchorNone);
    QGraphicsObject::mousePressEvent(event);
}

void GripItemBase::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        changeRect(m_anchor, event->pos() - m_pressPos);
        m_pressPos = event->pos();
        update_view();
    }
    QGraphicsObject::mouseMoveEvent(event);
}

void GripItemBase::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsObject::mouseReleaseEvent(event);
}

void GripItemBase::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!isSelected())
        return;
    const QBrush previousBrush = painter->brush();
    painter->setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
    painter->setPen(QPen(QColor(0, 0, 255)));
    painter->drawRect(boundingRect());
    for (const QRectF& grip : m_grips)
        painter->drawRect(grip);
    painter->setBrush(previousBrush);
}
