/*
 * Keeps an atomic shown flag in step with one window: watch() installs this object as its event
 * filter, and each show, hide or state change reruns refresh(), which may call the leave callback.
 */
#include "ShownWindowWatch.h"

#include <QEvent>

void ShownWindowWatch::watch(QWidget* window) {
    // Watching the same window again only rereads its state, so the filter is never installed
    // twice.
    if (m_window == window) {
        refresh();
        return;
    }
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    refresh();
}

bool ShownWindowWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        refresh();
        break;
    case QEvent::Destroy:
        m_shown.store(false, std::memory_order_relaxed);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ShownWindowWatch::refresh() {
    const bool minimised = m_window && m_window->isMinimized();
    const bool shown = m_window && m_window->isVisible() && !minimised;
    const bool wasShown = m_shown.exchange(shown, std::memory_order_relaxed);
    // A window still hidden before it is first shown keeps what it will show.
    if (((wasShown && !shown) || minimised) && m_onLeave)
        m_onLeave();
}
