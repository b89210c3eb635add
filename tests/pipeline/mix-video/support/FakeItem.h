#pragma once

#include <QGraphicsRectItem>
#include <QImage>
#include <QString>
#include <atomic>
#include <functional>

#include "IItem.h"

// A scene item for the mixer's tests: a picture of one colour (or none) at a scene rectangle,
// an opacity, and a count of the pictures asked for. onGrab runs inside grab_image (on the
// mixer's thread), so a back item can hand over its next frame from there.
// Set up on the test thread before the mixer sees it; grab_image, image, item and rectFromScene
// then run on the mixer's threads and only read. Once `retired` is set, any use by the mixer is
// counted as a use after removal.
class FakeItem : public IItem {
public:
    FakeItem(const QString& name, const QRectF& sceneRect, QRgb colour, QSize imageSize = {4, 4},
             bool back = false);

    QString name;
    std::function<void()> onGrab;
    std::atomic<int> grabs{0};
    std::atomic<int> imageCalls{0};
    std::atomic<bool> retired{false};
    std::atomic<int> usesAfterRetire{0};

    void setOpacity(qreal opacity) { m_graphics.setOpacity(opacity); }
    void setNoImage() { m_image = QImage(); }

    void init() override {}
    QImage* image() override;
    void grab_image() override;
    bool isBackItem() override { return m_back; }
    QGraphicsItem* item() override;
    IItem* iitem() override { return this; }
    QRectF rectFromScene() override;
    void setRect(const QRect&) override {}
    void start() override {}
    void stop() override {}

private:
    void noteUse();

    QGraphicsRectItem m_graphics;
    QRectF m_sceneRect;
    QImage m_image;
    const bool m_back;
};
