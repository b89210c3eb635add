/*
 * Watches a window's events to resize it from its borders. The window is cut into nine regions by
 * the border widths, rebuilt whenever its size or the widths change, and hovering sets the
 * matching resize cursor. A left press on a border either hands the resize to the desktop
 * (Wayland) or records the pointer and geometry. On X11, each later hover move while dragging sets
 * a new geometry from the pointer's offset.
 */
#include "DragProxy.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

#include "DesktopMoves.h"

// The proxy is parented to the target, so it goes with the window.
DragProxy::DragProxy(QWidget* target) : QObject(target), m_target(target) {
    m_target->installEventFilter(this);
    setDragAble(true);
    MakeRegions();
}

void DragProxy::SetBorderWidth(int top, int right, int bottom, int left) {
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    m_left = left;
    MakeRegions();
}

void DragProxy::setDragAble(bool on) {
    // Hover events are what report the pointer over the frame while no button is held.
    m_target->setAttribute(Qt::WA_Hover, on);
    // Mouse tracking and hover stay on only while dragging is allowed; turning it off also ends
    // any drag and resets the cursor.
    m_target->setMouseTracking(on);
    m_enabled = on;
    if (!on) {
        m_dragging = false;
        m_pressedRegion = NoRegion;
        m_target->setCursor(Qt::ArrowCursor);
    }
}

void DragProxy::MakeRegions() {
    const int w = m_target->width();
    const int h = m_target->height();
    // Example, 100 × 80 with all borders 5: TopEdge covers x 5..94, y 0..4, TopRight x 95..99,
    // Inside x 5..94, y 5..74. A border of 0 gives a span whose right is one left of its left,
    // which contains no point.
    const int innerRight = w - 1 - m_right;
    const int innerBottom = h - 1 - m_bottom;
    auto span = [](int left, int right, int top, int bottom) {
        return QRect(QPoint(left, top), QPoint(right, bottom));
    };
    m_regions[TopEdge] = span(m_left, innerRight, 0, m_top - 1);
    m_regions[TopRight] = span(w - m_right, w - 1, 0, m_top - 1);
    m_regions[RightEdge] = span(w - m_right, w - 1, m_top, innerBottom);
    m_regions[BottomRight] = span(w - m_right, w - 1, h - m_bottom, h - 1);
    m_regions[BottomEdge] = span(m_left, innerRight, h - m_bottom, h - 1);
    m_regions[BottomLeft] = span(0, m_left - 1, h - m_bottom, h - 1);
    m_regions[LeftEdge] = span(0, m_left - 1, m_top, innerBottom);
    m_regions[TopLeft] = span(0, m_left - 1, 0, m_top - 1);
    m_regions[Inside] = span(m_left, innerRight, m_top, innerBottom);
}

int DragProxy::HitTest(const QPoint& point) const {
    // A point outside every region, such as one off the widget, gives NoRegion.
    for (int i = 0; i < 9; ++i) {
        if (m_regions[i].contains(point))
            return i;
    }
    return NoRegion;
}

void DragProxy::UpdateGeometry(int x, int y, int w, int h) {
    const QSize minimum = m_target->minimumSize();
    const QSize maximum = m_target->maximumSize();
    // A size beyond the limits drops the whole step rather than clamping, so the window stays at
    // the last accepted geometry.
    if (w < minimum.width() || w > maximum.width() || h < minimum.height() || h > maximum.height())
        return;
    m_target->setGeometry(x, y, w, h);
}

bool DragProxy::eventFilter(QObject* watched, QEvent* event) {
    // Every event passes on: the filter only watches, returning false throughout.
    if (watched != m_target || !m_enabled)
        return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                onPress(mouse->globalPosition().toPoint(), mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonRelease:
            // Any button's release ends the drag, though only the left one starts it.
            onRelease();
            break;
        case QEvent::Leave:
            m_target->setCursor(Qt::ArrowCursor);
            break;
        case QEvent::Resize:
            MakeRegions();
            break;
        case QEvent::HoverMove: {
            auto* hover = static_cast<QHoverEvent*>(event);
            onHoverMove(hover->globalPosition().toPoint(), hover->position().toPoint());
            break;
        }
        default:
            break;
    }
    return false;
}

namespace {

Qt::Edges edgesOf(int region) {
    switch (region) {
        case DragProxy::TopEdge:
            return Qt::TopEdge;
        case DragProxy::TopRight:
            return Qt::TopEdge | Qt::RightEdge;
        case DragProxy::RightEdge:
            return Qt::RightEdge;
        case DragProxy::BottomRight:
            return Qt::BottomEdge | Qt::RightEdge;
        case DragProxy::BottomEdge:
            return Qt::BottomEdge;
        case DragProxy::BottomLeft:
            return Qt::BottomEdge | Qt::LeftEdge;
        case DragProxy::LeftEdge:
            return Qt::LeftEdge;
        case DragProxy::TopLeft:
            return Qt::TopEdge | Qt::LeftEdge;
        default:
            // Inside and NoRegion map to no edges, so a press there starts nothing on Wayland.
            return {};
    }
}

}  // namespace

void DragProxy::onPress(const QPoint& globalPos, const QPoint& localPos) {
    if (DesktopMoves::active()) {
        // The window cannot place itself here: the desktop resizes it with the pointer.
        const Qt::Edges edges = edgesOf(HitTest(localPos));
        if (edges)
            DesktopMoves::startResize(m_target, edges);
        return;
    }
    // A press inside also sets dragging, but resizeTo ignores that region, so nothing moves.
    m_dragging = true;
    m_pressedRegion = HitTest(localPos);
    // Later moves are measured from this press point and geometry, not from the previous move, so
    // offsets do not pile up.
    m_pressPos = globalPos;
    m_pressGeometry = m_target->geometry();
}

void DragProxy::onRelease() {
    m_dragging = false;
    m_pressedRegion = NoRegion;
    m_target->setCursor(Qt::ArrowCursor);
}

void DragProxy::onHoverMove(const QPoint& globalPos, const QPoint& localPos) {
    if (m_dragging) {
        // While dragging, the cursor is left as it was at the press.
        resizeTo(globalPos);
        return;
    }
    switch (HitTest(localPos)) {
        case TopEdge:
        case BottomEdge:
            m_target->setCursor(Qt::SizeVerCursor);
            break;
        case RightEdge:
        case LeftEdge:
            m_target->setCursor(Qt::SizeHorCursor);
            break;
        case TopRight:
        case BottomLeft:
            m_target->setCursor(Qt::SizeBDiagCursor);
            break;
        case BottomRight:
        case TopLeft:
            m_target->setCursor(Qt::SizeFDiagCursor);
            break;
        default:
            m_target->setCursor(Qt::ArrowCursor);
            break;
    }
}

void DragProxy::resizeTo(const QPoint& globalPos) {
    const QPoint delta = globalPos - m_pressPos;
    const int dx = delta.x();
    const int dy = delta.y();
    int left = m_pressGeometry.left();
    int top = m_pressGeometry.top();
    int right = m_pressGeometry.right();
    int bottom = m_pressGeometry.bottom();
    switch (m_pressedRegion) {
        case TopEdge:
            top += dy;
            break;
        case TopRight:
            top += dy;
            right += dx;
            break;
        case RightEdge:
            right += dx;
            break;
        case BottomRight:
            right += dx;
            bottom += dy;
            break;
        case BottomEdge:
            bottom += dy;
            break;
        case BottomLeft:
            left += dx;
            bottom += dy;
            break;
        case LeftEdge:
            left += dx;
            break;
        case TopLeft:
            left += dx;
            top += dy;
            break;
        default:
            return;
    }
    // Example: press geometry (100,100)–(499,399), 400 × 300, TopLeft, pointer moved by (−20, 10):
    // left 80, top 110, so the rect is 420 × 290 at (80,110) and the bottom-right corner stays
    // put.
    const QRect next(QPoint(left, top), QPoint(right, bottom));
    UpdateGeometry(next.x(), next.y(), next.width(), next.height());
}
