#pragma once

#include <QKeySequence>
#include <QtGlobal>

// An X key for a Qt key sequence: the keysym of its one key and the core modifier mask of its
// modifiers (Shift, Control, Mod1 = Alt, Mod4 = Meta/Super). Pure; any thread.
struct X11Key {
    quint32 keysym = 0;
    quint16 modifiers = 0;
};

// False for an empty sequence, a sequence of more than one key, a lone modifier or a key with
// no keysym in the table (such a key cannot be grabbed).
bool keySequenceToX11Key(const QKeySequence& sequence, X11Key& key);

// The modifier bits a grab is made with and a key press is matched on; lock keys excluded.
quint16 x11RelevantModifiers();
