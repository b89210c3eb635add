// main() of the watermark's store-to-recording test: a widget application on Qt's offscreen
// platform (the in-process hosts' windows stay off the captured display), start-up checks that
// throw, and one private Xvfb for the real program, the paint client and the screen grabs.
#include <gtest/gtest.h>

#include <QApplication>

#include "FatalCheck.h"
#include "TZNotification.h"
#include "XvfbEnvironment.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TZNotification::instance();  // lives in the GUI thread, as in the program
    FatalCheck::install_throwing_handler();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
