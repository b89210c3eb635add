/*
 * Tests the platform name for Wayland and forwards drags to QWindow's system move and resize,
 * returning false when the widget has no native window or the request is refused.
 */
#include "DesktopMoves.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace DesktopMoves {

bool active() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool startMove(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle && handle->startSystemMove();
}

bool startResize(QWidget* window, Qt::Edges edges) {
    QWindow* handle = window->windowHandle();
    return handle && handle->startSystemResize(edges);
}

}  // namespace DesktopMoves
