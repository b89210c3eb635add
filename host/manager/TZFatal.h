#pragma once

#include <QString>

// Stops the process when a start-up check fails (a required plug-in is missing or of the wrong
// kind). The default handler prints the failed check to stderr, shows a message box when a real
// display exists, and exits with kExitCode. Tests install a handler of their own that throws, so
// they can watch a check fail without the process dying.
// Safe from any thread.
class TZFatal {
public:
    // Must not return: the default exits, a test handler throws. fail() aborts if one returns.
    using Handler = void (*)(const QString& check, const QString& detail);

    // EX_SOFTWARE of sysexits.h: the program cannot run with the modules it found.
    static constexpr int kExitCode = 70;

    [[noreturn]] static void fail(const QString& check, const QString& detail);

    // Installs a handler; null restores the default. Returns the previous one.
    static Handler set_handler(Handler handler);

    // 'Kestrova: start-up check "config" failed: <detail>'
    static QString message(const QString& check, const QString& detail);

private:
    static void default_handler(const QString& check, const QString& detail);
};
