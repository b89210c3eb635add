#pragma once

class TZMain;

// Says once at start, in the log and on stderr, what this desktop does not give the program
// and what it does instead: on Wayland the desktop places every window itself (mini mode keeps
// its size but not its corner, the count-down shows where the desktop puts it) and global keys
// come from the desktop (see the settings panel); without a system tray a minimised window
// stays on the task bar. Nothing here fails the start. GUI thread only.
class DesktopLimits {
public:
    static void report(TZMain* host);
};
