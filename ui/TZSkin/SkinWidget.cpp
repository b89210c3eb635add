#include "SkinWidget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "DragProxy.h"
#include "HeadProxy.h"
#include "ShadowProxy.h"

namespace {
// How long a minimised window waits before it goes to the tray, so the minimise itself is seen.
constexpr int kTrayDelayMs = 100;
}  // namespace

SkinWidget::SkinWidget(QWidget* content)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint), m_content(content) {
    // The layout takes the content over; its size as a window of its own is the skin's size.
    const QRect contentGeometry = m_content->geometry();
    init();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_available = screen->availableGeometry();
    setWindowTitle(m_content->windowTitle());
    setWindowIcon(m_content->windowIcon());
    setGeometry(contentGeometry);
    // Centred in the available area, wherever the primary screen sits on the desktop.
    move(m_available.left() + (m_available.width() - width()) / 2,
         m_available.top() + (m_available.height() - height()) / 2);
}

void SkinWidget::init() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_head = new HeadProxy(this);
    m_head->setTitle(m_content->windowTitle());
    m_head->setIcon(m_content->windowIcon());
    layout->addWidget(m_head);
    layout->addWidget(m_content);
    m_drag = new DragProxy(this);
    m_shadow = new ShadowProxy(this);
}

void SkinWidget::showMinimized() {
    m_minRect = geometry();
    QWidget::showMinimized();
}

void SkinWidget::showMaximized() {
    m_maximized = true;
    m_maxRect = geometry();
    setGeometry(m_available);
    m_shadow->setEnable(false);
    m_drag->setDragAble(false);
}

void SkinWidget::showNormal() {
    m_maximized = false;
    if (m_maxRect.isValid())
        setGeometry(m_maxRect);
    m_shadow->setEnable(true);
    m_drag->setDragAble(true);
}

void SkinWidget::setSysTray(QSystemTrayIcon* icon) {
    if (m_tray || !icon)
        return;
    m_tray = icon;
    icon->setParent(this);
    connect(icon, &QSystemTrayIcon::activated, this, &SkinWidget::slot_systemTrayActive);
    icon->show();
}

void SkinWidget::hideMaxBtn(bool hide) {
    m_head->hideMaxBtn(hide);
}

void SkinWidget::setDragAble(bool on) {
    m_drag->setDragAble(on);
}

void SkinWidget::slot_systemTrayActive(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        slot_sys_clicked();
}

void SkinWidget::slot_sys_clicked() {
    // Without a tray a minimised window stays visible (minimised), so it is brought back too.
    if (!isVisible() || isMinimized()) {
        if (m_minRect.isValid())
            setGeometry(m_minRect);
        hide();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    activateWindow();
}

bool SkinWidget::trayIconShown() const {
    return m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void SkinWidget::closeEvent(QCloseEvent* event) {
    if (m_tray) {
        if (trayIconShown() && isMinimized())
            hide();
        else
            m_content->close();
    }
    QWidget::closeEvent(event);
}

void SkinWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // A window only goes to the tray when there is a tray to bring it back from; otherwise
        // it stays minimised and whatever runs in it (a recording) goes on.
        if (isMinimized() && trayIconShown())
            QTimer::singleShot(kTrayDelayMs, this, &SkinWidget::slot_minimizedToTray);
        else
            update();
    }
    QWidget::changeEvent(event);
}

void SkinWidget::slot_minimizedToTray() {
    // Restored meanwhile: closing now would close the content and end the program.
    if (isMinimized() && trayIconShown())
        close();
}
