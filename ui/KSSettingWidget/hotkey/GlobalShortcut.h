#pragma once

#include <QKeySequence>
#include <QObject>

// A system-wide shortcut: while it is registered, pressing its key anywhere on the X display
// emits activated(), whichever program has the focus. Same interface as LibQxt's global
// shortcut, which has no Qt 6 package. GUI thread only.
class GlobalShortcut : public QObject {
    Q_OBJECT

public:
    explicit GlobalShortcut(QObject* parent = nullptr);
    GlobalShortcut(const QKeySequence& shortcut, QObject* parent);
    ~GlobalShortcut() override;

    QKeySequence shortcut() const { return m_shortcut; }
    // Replaces the current key. False when the key cannot be had: another X client holds it,
    // another shortcut of this process holds it, or it is no grabbable key. The sequence is
    // kept even then, so shortcut() tells what was asked for. An empty sequence releases the
    // key and succeeds. Without an X11 display nothing can refuse a key: true, never fires.
    bool setShortcut(const QKeySequence& shortcut);
    bool isRegistered() const { return m_registered; }

    // A disabled shortcut keeps its key but does not emit activated().
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

signals:
    void activated();

private:
    friend class XcbKeyGrabber;
    void activate();
    void release();

    QKeySequence m_shortcut;
    bool m_registered = false;
    bool m_enabled = true;
};
