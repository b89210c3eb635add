#pragma once

#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QWidget>

class DragProxy;
class HeadProxy;
class ShadowProxy;

// A frameless top-level window that wraps one content widget under a title bar, with resizing
// by the frame, a drop shadow, its own maximise / restore and the hand-over to a tray icon.
// Called on the GUI thread only.
class SkinWidget : public QWidget {
    Q_OBJECT
public:
    explicit SkinWidget(QWidget* content);

    QWidget* content() const { return m_content; }
    HeadProxy* headProxy() const { return m_head; }
    DragProxy* dragProxy() const { return m_drag; }
    ShadowProxy* shadowProxy() const { return m_shadow; }
    QSystemTrayIcon* sysTray() const { return m_tray; }
    QRect availableRect() const { return m_available; }
    // Maximised by the skin itself: the window covers the available area without a frame.
    bool isMaximizedSkin() const { return m_maximized; }

    void showMinimized();
    void showMaximized();
    void showNormal();

    // Only the first call has an effect: the window takes the icon over and shows it.
    void setSysTray(QSystemTrayIcon* icon);
    void hideMaxBtn(bool hide);
    void setDragAble(bool on);

public slots:
    void slot_systemTrayActive(QSystemTrayIcon::ActivationReason reason);
    // Brings the window back from the tray or from the minimised state and activates it.
    void slot_sys_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // True only where an icon is really shown in a tray the user can click; otherwise a
    // window sent to the tray could never be brought back.
    virtual bool trayIconShown() const;

private slots:
    void slot_minimizedToTray();

private:
    void init();

    QWidget* m_content;
    DragProxy* m_drag = nullptr;
    ShadowProxy* m_shadow = nullptr;
    HeadProxy* m_head = nullptr;
    QPointer<QSystemTrayIcon> m_tray;
    bool m_maximized = false;
    QRect m_minRect;
    QRect m_maxRect;
    QRect m_available;
};
