#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QPointer>

#include "KeySequenceToKeysym.h"

class GlobalShortcut;

// Holds this process's passive key grabs on the X root window and turns the matching key
// presses, which Qt hands to native event filters on the GUI thread, into shortcut
// activations. One per process. GUI thread only.
//
// Grabbing asks the X server for each grab's result (a round trip on Qt's own connection, as
// Qt itself does): that is the only way to learn that another client holds the key.
class XcbKeyGrabber : public QAbstractNativeEventFilter {
public:
    enum class Result { Grabbed, Refused, NoSuchKey };

    // Null unless the application runs on Qt's xcb platform.
    static XcbKeyGrabber* instance();

    // Grabs the key with its modifiers, also with Num Lock and Caps Lock on (a lock key
    // changes the modifier state the server matches grabs against). All or nothing: when one
    // of the grabs is refused, the others are released again.
    Result grab(GlobalShortcut* owner, const X11Key& key);
    void ungrab(GlobalShortcut* owner);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    XcbKeyGrabber() = default;

    struct Grab {
        QPointer<GlobalShortcut> owner;
        quint8 keycode;
        quint16 modifiers;
        QList<quint16> lockVariants;  // the extra lock masks each grab was made with
    };

    QList<Grab> m_grabs;
};
