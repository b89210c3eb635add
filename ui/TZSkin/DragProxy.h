#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

// Resizes a frameless window by its frame: nine regions along its edges and corners follow
// the pointer while the left button is held. Called on the GUI thread only.
class DragProxy : public QObject {
    Q_OBJECT
public:
    // Region numbers returned by HitTest, clockwise from the top edge.
    enum Region {
        TopEdge = 0,
        TopRight = 1,
        RightEdge = 2,
        BottomRight = 3,
        BottomEdge = 4,
        BottomLeft = 5,
        LeftEdge = 6,
        TopLeft = 7,
        Inside = 8,
        NoRegion = 9
    };

    explicit DragProxy(QWidget* target);

    void SetBorderWidth(int top, int right, int bottom, int left);
    void setDragAble(bool on);
    bool isDragAble() const { return m_enabled; }
    // The first region (in window coordinates) that contains point, or NoRegion.
    int HitTest(const QPoint& point) const;
    // Applies the geometry only when the size respects the window's minimum and maximum.
    void UpdateGeometry(int x, int y, int w, int h);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeRegions();
    void onPress(const QPoint& globalPos, const QPoint& localPos);
    void onRelease();
    void onHoverMove(const QPoint& globalPos, const QPoint& localPos);
    void resizeTo(const QPoint& globalPos);

    QWidget* m_target;
    int m_top = 6;
    int m_right = 6;
    int m_bottom = 6;
    int m_left = 6;
    QRect m_regions[9];
    QPoint m_pressPos;
    QRect m_pressGeometry;
    bool m_dragging = false;
    int m_pressedRegion = NoRegion;
    bool m_enabled = true;
};
