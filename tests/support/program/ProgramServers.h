#pragma once

#include <QProcessEnvironment>
#include <QString>

#include "PulseServer.h"
#include "XvfbServer.h"

// The servers the program under test runs on: a private X server and a private sound server,
// both stopped by PID when the object goes. A suite keeps one for all its tests.
// Test thread only.
struct ProgramServers {
    explicit ProgramServers(const PulseServer::Options& soundOptions = {}) : sound(soundOptions) {}

    // Empty when both run, else which did not start.
    QString failure() const;
    // The test's environment pointed at both (see ProgramRun::on_x).
    QProcessEnvironment environment() const { return environment(sound); }
    // The same with another sound server.
    QProcessEnvironment environment(const PulseServer& otherSound) const;

    XvfbServer display;
    PulseServer sound;
};
