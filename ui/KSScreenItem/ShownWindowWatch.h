#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>

// Whether a top-level window is on screen: shown and not minimised. A minimised window still
// counts as visible for Qt, yet nobody sees what it paints, so a preview need not be fed.
// Thread contract: watch() and the events on the GUI thread; shown() from any thread.
class ShownWindowWatch : public QObject {
public:
    // Follows `window` from now on (null: nothing is shown); the earlier window is let go.
    void watch(QWidget* window);
    bool shown() const { return m_shown.load(std::memory_order_relaxed); }
    // Called on the GUI thread when the window leaves the screen (hidden after being shown, or
    // minimised), and again at its later events while it is minimised.
    void setOnLeave(std::function<void()> onLeave) { m_onLeave = std::move(onLeave); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QPointer<QWidget> m_window;
    std::function<void()> m_onLeave;
    std::atomic<bool> m_shown{false};
};
