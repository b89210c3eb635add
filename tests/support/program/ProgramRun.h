#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of the Kestrova program of the build tree ($KESTROVA_APP_DIR/Kestrova) to its end.
// A run that outlives its time limit is killed by its PID and reported as hung.
struct ProgramRun {
    bool finished = false;  // false: it hung and was killed
    int exitCode = -1;
    QString out;
    QString err;

    // prefix: a command the program is run through (e.g. setpriv as another user), or none.
    static ProgramRun of(const QStringList& arguments, const QProcessEnvironment& environment,
                         int timeoutMs, const QStringList& prefix = {});
    // The test's environment without any display: no DISPLAY, no WAYLAND_DISPLAY, no platform.
    static QProcessEnvironment without_display();
    // The test's environment on an X display (":N", through xcb) and a sound server (its
    // PULSE_SERVER and friends).
    static QProcessEnvironment on_x(const QString& display, const QProcessEnvironment& sound);
};
