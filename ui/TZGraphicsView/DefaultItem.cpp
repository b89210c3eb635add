#include "DefaultItem.h"

#include <QPainter>

DefaultItem::DefaultItem(QGraphicsItem* parent)
    : QGraphicsObject(parent), m_image(QStringLiteral(":/images/default.png")) {
    m_rect = QRectF(0, 0, m_image.width(), m_image.height());
}

void DefaultItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->drawImage(m_rect, m_image);
}
