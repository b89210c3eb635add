/*
 * Maps a one-key Qt sequence to what an X grab needs. keysymOf finds the keysym through ranges and
 * a table, and the Qt modifier flags become core modifier bits.
 */
#include "KeySequenceToKeysym.h"

#include <QtCore/qnamespace.h>

namespace {

// Core protocol modifier bits (X11 protocol, section "Keyboards").
constexpr quint16 kShift = 1 << 0;
constexpr quint16 kControl = 1 << 2;
constexpr quint16 kMod1 = 1 << 3;
constexpr quint16 kMod4 = 1 << 6;

struct KeyEntry {
    int qtKey;
    quint32 keysym;
};

// Keys outside the Latin-1 and function-key ranges; keysym values from X11's keysymdef.h.
constexpr KeyEntry kSpecialKeys[] = {
    {Qt::Key_Escape, 0xff1b}, {Qt::Key_Tab, 0xff09},      {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Return, 0xff0d}, {Qt::Key_Enter, 0xff8d},    {Qt::Key_Insert, 0xff63},
    {Qt::Key_Delete, 0xffff}, {Qt::Key_Pause, 0xff13},    {Qt::Key_Print, 0xff61},
    {Qt::Key_Home, 0xff50},   {Qt::Key_End, 0xff57},      {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},     {Qt::Key_Right, 0xff53},    {Qt::Key_Down, 0xff54},
    {Qt::Key_PageUp, 0xff55}, {Qt::Key_PageDown, 0xff56}, {Qt::Key_ScrollLock, 0xff14},
    {Qt::Key_Menu, 0xff67},
};

quint32 keysymOf(int qtKey) {
    // F keys are consecutive keysyms: F3 gives 0xffbe + 2 = 0xffc0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return 0xffbe + static_cast<quint32>(qtKey - Qt::Key_F1);
    // Letters are grabbed by their lower-case keysym: that is the one in a key's first column.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'a' + static_cast<quint32>(qtKey - Qt::Key_A);
    // Checked after the letters, whose range lies inside this one; here the Qt key code is the
    // ASCII code, so Key_1 gives '1'.
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
        return static_cast<quint32>(qtKey);
    for (const KeyEntry& entry : kSpecialKeys) {
        if (entry.qtKey == qtKey)
            return entry.keysym;
    }
    // Zero means no keysym, and keySequenceToX11Key then refuses the key.
    return 0;
}

bool isModifierKey(int qtKey) {
    return qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt ||
           qtKey == Qt::Key_Meta || qtKey == Qt::Key_AltGr;
}

}  // namespace

bool keySequenceToX11Key(const QKeySequence& sequence, X11Key& key) {
    // Rejects the empty sequence and multi-chord ones such as Ctrl+K, Ctrl+C.
    if (sequence.count() != 1)
        return false;
    const QKeyCombination combination = sequence[0];
    const int qtKey = combination.key();
    if (qtKey == Qt::Key_unknown || isModifierKey(qtKey))
        return false;
    const quint32 keysym = keysymOf(qtKey);
    if (keysym == 0)
        return false;
    // Keypad and other flags are dropped. Ctrl+Alt+F1 gives keysym 0xffbe and mask 4 | 8 = 12.
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    quint16 mask = 0;
    if (mods & Qt::ShiftModifier)
        mask |= kShift;
    if (mods & Qt::ControlModifier)
        mask |= kControl;
    if (mods & Qt::AltModifier)
        mask |= kMod1;
    if (mods & Qt::MetaModifier)
        mask |= kMod4;
    key.keysym = keysym;
    key.modifiers = mask;
    return true;
}

// 1 | 4 | 8 | 64 = 77; every other bit, the lock keys' included, is left out, so a press matches
// whatever those keys are set to.
quint16 x11RelevantModifiers() {
    return kShift | kControl | kMod1 | kMod4;
}
