#pragma once

#include <QGraphicsObject>
#include <QImage>

// The picture the preview shows while it is switched off. Called on the GUI thread only.
//
// The picture is 2560 x 1600 (its size is the scene's while it is shown), 16 MB decoded, yet the
// view shows it shrunk to fit and a recording hides it for its whole length: it is decoded only
// when painted, at the size it is painted, and let go when the item leaves the scene.
class DefaultItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit DefaultItem(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The decoded picture kept for painting (null until painted); for tests.
    const QImage& decoded() const { return m_decoded; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QRectF m_rect;
    QImage m_decoded;
};
