// main() of the encode plug-in's e2e tests: a QApplication (the screen item is a scene item,
// the microphone and the failure reports need the GUI thread's event loop) and one Xvfb.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "XvfbEnvironment.h"

int main(int argc, char** argv) {
    // KESTROVA_NO_SOUND_SERVER: point every sound client at nothing before Qt looks for a server.
    if (qEnvironmentVariableIsSet("KESTROVA_NO_SOUND_SERVER"))
        setenv("PULSE_SERVER", "unix:/nonexistent/kestrova-no-server", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
