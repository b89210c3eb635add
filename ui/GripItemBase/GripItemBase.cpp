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
    const QRectF r = boundingRect();
    const qreal cx = r.left() + r.width() / 2;
    const qreal cy = r.top() + r.height() / 2;
    const QPointF points[kGripCount] = {
        {r.left(), r.top()},     {cx, r.top()},    {r.right(), r.top()},   {r.right(), cy},
        {r.right(), r.bottom()}, {cx, r.bottom()}, {r.left(), r.bottom()}, {r.left(), cy},
    };
    for (int i = 0; i < kGripCount; ++i) {
        const QSizeF size = m_grips[i].size();
        m_grips[i].moveTopLeft(points[i] - QPointF(size.width() / 2, size.height() / 2));
    }
}

AnchorPos GripItemBase::atouchPos(const QPointF& p) {
    const qreal x = m_rect.x(), y = m_rect.y(), w = m_rect.width(), h = m_rect.height();
    const qreal m = kHitMargin;
    AnchorPos anchor = AnchorNone;
    if (x - m < p.x() && p.x() < x + w + m && y - m < p.y() && p.y() < y + h + m) {
        const bool top = p.y() < y + m;
        const bool bottom = !top && p.y() > y + h - m;
        if (p.x() < x + m)
            anchor = top ? AnchorTopLeft : bottom ? AnchorBottomLeft : AnchorLeft;
        else if (p.x() > x + w - m)
            anchor = top ? AnchorTopRight : bottom ? AnchorBottomRight : AnchorRight;
        else
            anchor = top ? AnchorTop : bottom ? AnchorBottom : AnchorNone;
    }
    m_anchor = anchor;
    return anchor;
}

void GripItemBase::changeCursor(const QPointF& p) {
    switch (atouchPos(p)) {
        case AnchorLeft:
        case AnchorRight:
            setCursor(Qt::SizeHorCursor);
            break;
        case AnchorTop:
        case AnchorBottom:
            setCursor(Qt::SizeVerCursor);
            break;
        case AnchorTopLeft:
        case AnchorBottomRight:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case AnchorTopRight:
        case AnchorBottomLeft:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case AnchorNone:
            setCursor(Qt::ArrowCursor);
            break;
    }
}

bool GripItemBase::changeRect(AnchorPos anchor, const QPointF& delta) {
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
        case AnchorNone:
            return true;
    }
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
