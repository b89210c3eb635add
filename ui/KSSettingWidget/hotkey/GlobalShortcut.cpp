/*
 * Binds one key sequence to this object. setShortcut drops any earlier grab, converts the sequence
 * to an X key and asks the process-wide grabber for it. The grabber calls activate() on a matching
 * press, and activated() is emitted only while the shortcut is enabled.
 */
#include "GlobalShortcut.h"

#include <cstdio>

#include "KeySequenceToKeysym.h"
#include "XcbKeyGrabber.h"

GlobalShortcut::GlobalShortcut(QObject* parent) : QObject(parent) {}

GlobalShortcut::GlobalShortcut(const QKeySequence& shortcut, QObject* parent) : QObject(parent) {
    setShortcut(shortcut);
}

GlobalShortcut::~GlobalShortcut() {
    release();
}

bool GlobalShortcut::setShortcut(const QKeySequence& shortcut) {
    release();
    m_shortcut = shortcut;
    if (shortcut.isEmpty())
        return true;
    X11Key key;
    if (!keySequenceToX11Key(shortcut, key))
        return false;
    XcbKeyGrabber* grabber = XcbKeyGrabber::instance();
    if (!grabber) {
        // One warning per process, however many shortcuts are set.
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr, "Kestrova: global hot keys need an X11 display; none here\n");
        }
        return true;
    }
    // Refused and NoSuchKey both return false and leave nothing for release() to undo.
    m_registered = grabber->grab(this, key) == XcbKeyGrabber::Result::Grabbed;
    return m_registered;
}

void GlobalShortcut::activate() {
    if (m_enabled)
        emit activated();
}

void GlobalShortcut::release() {
    if (!m_registered)
        return;
    m_registered = false;
    if (XcbKeyGrabber* grabber = XcbKeyGrabber::instance())
        grabber->ungrab(this);
}
