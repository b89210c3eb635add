#pragma once

#include <QString>

class ICommon;

// The outside upgrade program "Updrover": moving a newer copy into the data folder at start-up,
// and starting it. Called on the GUI thread only.
class Upgrader {
public:
    static constexpr const char* kProgram = "Updrover";

    // A newer copy that the upgrader left in <temp>/Kestrova replaces <data>/Updrover; the
    // folder <temp>/Kestrova is removed in every case.
    static void relocate(ICommon* common);

    // The upgrader to start: <data>/Updrover, or the one beside the program when that is missing.
    static QString program(ICommon* common);

    // Whether starting it makes sense: not already running and a difference text is known.
    static bool can_start(ICommon* common);

    // Starts it detached with three arguments: this program's path, the difference text and the
    // verified upgrade package.
    static bool start(ICommon* common, const QString& package);
};
