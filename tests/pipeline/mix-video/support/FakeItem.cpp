/*
 * A scene item whose accessors each note any use after retirement before returning the fixed
 * picture, graphics item or rectangle.
 */
#include "FakeItem.h"

FakeItem::FakeItem(const QString& itemName, const QRectF& sceneRect, QRgb colour,
                   QSize imageSize, bool back)
    : name(itemName), m_sceneRect(sceneRect), m_image(imageSize, QImage::Format_RGB32),
      m_back(back) {
    m_image.fill(colour);
}

void FakeItem::noteUse() {
    if (retired.load())
        ++usesAfterRetire;
}

QImage* FakeItem::image() {
    noteUse();
    ++imageCalls;
    return m_image.isNull() ? nullptr : &m_image;
}

void FakeItem::grab_image() {
    noteUse();
    // Counted before onGrab runs, so a callback that reads grabs sees its own grab included.
    ++grabs;
    if (onGrab)
        onGrab();
}

QGraphicsItem* FakeItem::item() {
    noteUse();
    return &m_graphics;
}

QRectF FakeItem::rectFromScene() {
    noteUse();
    return m_sceneRect;
}
