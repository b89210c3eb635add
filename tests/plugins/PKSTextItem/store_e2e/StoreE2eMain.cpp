// main() of the watermark's store-to-recording test: a widget application on Qt's offscreen
// platform (the host windows stay off the captured display), start-up checks that throw, no
// sound server, and one private Xvfb for the screen capture and the paint client.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "FatalCheck.h"
#include "TZNotification.h"
#include "XvfbEnvironment.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("KESTROVA_NO_SOUND_SERVER"))
        setenv("PULSE_SERVER", "unix:/nonexistent/kestrova-no-server", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TZNotification::instance();  // lives in the GUI thread, as in the program
    FatalCheck::install_throwing_handler();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
