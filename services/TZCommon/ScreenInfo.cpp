/*
 * Answers screen questions only when the application object is a QGuiApplication; qobject_cast
 * gives null for a plain QCoreApplication or for none at all, and then the rectangles are null
 * QRects and the count is 0.
 */
#include "ScreenInfo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace ScreenInfo {
namespace {

QScreen* primaryScreen() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

QRect primaryGeometry() {
    QScreen* screen = primaryScreen();
    // The rectangle is also null when Qt reports no primary screen.
    return screen == nullptr ? QRect() : screen->geometry();
}

QRect primaryAvailableGeometry() {
    QScreen* screen = primaryScreen();
    return screen == nullptr ? QRect() : screen->availableGeometry();
}

int screenCount() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0;
    }
    return static_cast<int>(QGuiApplication::screens().size());
}

}  // namespace ScreenInfo
