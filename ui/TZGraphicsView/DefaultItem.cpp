#include "DefaultItem.h"

#include <QImageReader>
#include <QPainter>

namespace {
const QString kPicture = QStringLiteral(":/images/default.png");
}

DefaultItem::DefaultItem(QGraphicsItem* parent) : QGraphicsObject(parent) {
    // The size alone, read from the file's header.
    m_rect = QRectF(QPointF(0, 0), QSizeF(QImageReader(kPicture).size()));
}

void DefaultItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // The size in device pixels the picture covers, never more than the picture itself.
    const QSize full = m_rect.size().toSize();
    QSize wanted = painter->worldTransform().mapRect(m_rect).size().toSize();
    wanted = wanted.boundedTo(full).expandedTo(QSize(1, 1));
    if (m_decoded.size() != wanted) {
        QImageReader reader(kPicture);
        if (wanted != full)
            reader.setScaledSize(wanted);
        m_decoded = reader.read();
    }
    if (!m_decoded.isNull())
        painter->drawImage(m_rect, m_decoded);
}

QVariant DefaultItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged && !scene())
        m_decoded = QImage();
    return QGraphicsObject::itemChange(change, value);
}
