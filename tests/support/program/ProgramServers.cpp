/*
 * Reports which server did not start, checking the display first, and builds the program's
 * environment for this display with any sound server.
 */
#include "ProgramServers.h"

#include "ProgramRun.h"

QString ProgramServers::failure() const {
    if (!display.started())
        return QStringLiteral("Xvfb did not start");
    if (!sound.running())
        return QStringLiteral("PulseAudio did not start: ") + sound.error();
    return QString();
}

QProcessEnvironment ProgramServers::environment(const PulseServer& otherSound) const {
    return ProgramRun::on_x(QString::fromStdString(display.display()), otherSound.environment());
}
