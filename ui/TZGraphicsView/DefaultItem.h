#pragma once

#include <QGraphicsObject>
#include <QImage>

// The picture the preview shows while it is switched off. Called on the GUI thread only.
class DefaultItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit DefaultItem(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF m_rect;
    QImage m_image;
};
