// main() of the Qt test programs without widgets: a QCoreApplication, whose event loop the
// tests drive (QSettings, network replies, the microphone). With KESTROVA_NO_SOUND_SERVER set,
// every sound client is pointed at nothing before Qt looks for a server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("KESTROVA_NO_SOUND_SERVER"))
        setenv("PULSE_SERVER", "unix:/nonexistent/kestrova-no-server", 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
