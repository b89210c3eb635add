/*
 * True only for a QApplication on a platform other than offscreen or minimal.
 */
#include "TZDisplay.h"

#include <QApplication>
#include <QGuiApplication>

bool TZDisplay::can_show_dialogs() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
