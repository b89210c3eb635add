/*
 * Exposes a SkinWidget through the ISkin interface: most calls forward straight to the widget, and
 * bus messages become a minimise or a restore.
 */
#include "Skin.h"

#include <QByteArray>
#include <QThread>

Skin::Skin(QWidget* content) : SkinWidget(content) {}

int Skin::recv_msg(const char* msg, void*) {
    const QByteArray name(msg);
    // Runs the action at once on the skin's own thread; from any other thread it is queued to the
    // skin's event loop, so the widget is only touched where it lives.
    auto run = [this](void (Skin::*action)()) {
        if (QThread::currentThread() == thread())
            (this->*action)();
        else
            QMetaObject::invokeMethod(
                this, [this, action] { (this->*action)(); }, Qt::QueuedConnection);
    };
    if (name == "SHOW_MIN")
        run(&Skin::minimizeFromMessage);
    else if (name == "SHOW_NORMAL")
        run(&Skin::slot_sys_clicked);
    // Unknown messages are ignored but still answered true.
    return true;
}

void Skin::minimizeFromMessage() {
    SkinWidget::showMinimized();
}

void Skin::setSysTray(QSystemTrayIcon* icon) {
    SkinWidget::setSysTray(icon);
}

void Skin::show() {
    SkinWidget::show();
}

void Skin::hide() {
    SkinWidget::hide();
}

bool Skin::isVisible() {
    return SkinWidget::isVisible();
}

void Skin::hideMaxBtn(bool hide) {
    SkinWidget::hideMaxBtn(hide);
}

void Skin::setDragAble(bool on) {
    SkinWidget::setDragAble(on);
}

void Skin::clear() {
    if (QSystemTrayIcon* tray = sysTray())
        tray->hide();
    SkinWidget::hide();
}

void Skin::setModel(bool modal) {
    setAttribute(Qt::WA_ShowModal, modal);
}
