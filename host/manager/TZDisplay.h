#pragma once

// Whether a dialog can be shown to a person: a widget application on a platform with a real
// screen. On the offscreen and minimal platforms (tests, scripted runs) a modal box would only
// block, so callers print their text instead.
// Called on the GUI thread only.
class TZDisplay {
public:
    static bool can_show_dialogs();
};
