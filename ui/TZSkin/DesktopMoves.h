#pragma once

#include <Qt>

class QWidget;

// Where a client cannot place its own window (Wayland: QWidget::move() does nothing there), the
// skin asks the desktop to move or resize the window along with the pointer instead. On X11 the
// skin moves the window itself, as it always has. GUI thread only.
namespace DesktopMoves {
// True when the desktop moves and resizes windows for the program.
bool active();
// Hands the drag that is going on to the desktop; false when it refused (nothing moves then).
bool startMove(QWidget* window);
bool startResize(QWidget* window, Qt::Edges edges);
}  // namespace DesktopMoves
