#pragma once

#include <QString>

// Makes a scripted run without a usable display end with a message and exit status 3 instead
// of Qt's abort. GUI thread, before and around the construction of the application object.
class DisplayPreflight {
public:
    static constexpr int kExitCode = 3;

    // Why no display can be opened, judged from the environment; empty when one may be.
    static QString missing();
    // While an object lives, a fatal Qt message (the platform plug-in could not connect) prints
    // this program's explanation and ends the process with kExitCode.
    DisplayPreflight();
    ~DisplayPreflight();
    DisplayPreflight(const DisplayPreflight&) = delete;
    DisplayPreflight& operator=(const DisplayPreflight&) = delete;
};
