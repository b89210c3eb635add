// Entry point of the mixer's e2e tests: the mixer needs a Qt event loop for the microphone.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    // KESTROVA_NO_SOUND_SERVER: point every client at nothing before Qt looks for a server.
    if (qEnvironmentVariableIsSet("KESTROVA_NO_SOUND_SERVER"))
        setenv("PULSE_SERVER", "unix:/nonexistent/kestrova-no-server", 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
