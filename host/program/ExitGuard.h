#pragma once

class TZMain;

// Finishes a running recording when the process ends without its exit sequence: Qt ends the
// program with exit() when the X server goes away, which would otherwise leave the file without
// its last packets. From an atexit handler (on the thread that called exit()), the encoder is
// stopped and its file finished; the process then ends at once (status 1 as Qt meant, 4 for a
// scripted run, which says why).
// install() once on the GUI thread; disarm() before the normal return from main.
class ExitGuard {
public:
    static constexpr int kScriptedStatus = 4;

    static void install(TZMain* host, bool scripted);
    static void disarm();
};
