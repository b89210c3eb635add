#pragma once

#include <QObject>
#include <QPixmap>

class QWidget;

// Width of the drop shadow while it is on. Each window keeps its own current width, so
// maximising one window never takes the shadow away from another.
constexpr int SHADOW_WIDTH = 5;

// Paints a drop shadow from eight images around a translucent frameless window and reserves
// room for it through the window's contents margins. Called on the GUI thread only.
class ShadowProxy : public QObject {
    Q_OBJECT
public:
    explicit ShadowProxy(QWidget* target);

    // On: the shadow is SHADOW_WIDTH pixels wide; off: 0 (a maximised window).
    void setEnable(bool on);
    int shadowWidth() const { return m_shadowWidth; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawShadow();

    // Order: left, right, top, bottom, left-top, right-top, left-bottom, right-bottom.
    enum Side { Left, Right, Top, Bottom, LeftTop, RightTop, LeftBottom, RightBottom, SideCount };

    QWidget* m_target;
    QPixmap m_images[SideCount];
    int m_shadowWidth = SHADOW_WIDTH;
};
