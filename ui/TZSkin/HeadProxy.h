#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;
class SkinWidget;

// The title bar of a skinned window: icon, title, minimise / maximise / close buttons, dragging
// the window by the bar and maximising by a double click. Called on the GUI thread only.
class HeadProxy : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;
    // A maximised window dragged by its bar is restored on this move event, not on the first,
    // so a slightly shaky double click does not restore it by accident.
    static constexpr int kRestoreAfterMoves = 10;

    explicit HeadProxy(SkinWidget* window);

    void setTitle(const QString& title);
    void setIcon(const QIcon& icon);
    void setTitleBarColor(const QColor& color);
    QColor titleBarColor() const { return m_color; }

    void hideMinBtn(bool hide);
    void hideMaxBtn(bool hide);
    void hideCloseBtn(bool hide);

    // Maximises a normal window, restores a maximised one.
    void adjust_window();

    QToolButton* minButton() const { return m_minBtn; }
    QToolButton* maxButton() const { return m_maxBtn; }
    QToolButton* closeButton() const { return m_closeBtn; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* iconLabel() const { return m_iconLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QToolButton* makeButton(const char* icon);
    // Where the desktop moves windows (Wayland): asks it to move this one with the pointer,
    // restoring a maximised window first on the tenth move as on X11.
    void handOverMove();
    // Restores a maximised window under the pointer at the top of the desktop and lets the
    // drag go on from there.
    void move_adjust(const QPoint& globalPos);

    SkinWidget* m_window;
    int m_height = kHeight;
    QColor m_color = QColor(135, 206, 250);
    QPoint m_dragOffset;
    bool m_pressed = false;
    QPoint m_pressPos;
    bool m_dblClickMax = true;
    int m_maxMoveCount = 0;
    QLabel* m_iconLabel;
    QLabel* m_titleLabel;
    QToolButton* m_minBtn;
    QToolButton* m_maxBtn;
    QToolButton* m_closeBtn;
};
