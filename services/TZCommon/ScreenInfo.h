#pragma once

#include <QRect>

// Screen geometry through Qt's GUI application. Called on the GUI thread only. Without a
// QGuiApplication (a console process) there are no screens: empty rectangles and 0.
namespace ScreenInfo {

QRect primaryGeometry();
QRect primaryAvailableGeometry();
int screenCount();

}  // namespace ScreenInfo
