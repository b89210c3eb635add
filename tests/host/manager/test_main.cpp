// Runs the host's tests inside a widget application (widget plug-ins need one) on the offscreen
// platform, with start-up checks that throw instead of ending the process.

#include <gtest/gtest.h>

#include <QApplication>

#include "FatalCheck.h"
#include "TZNotification.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TZNotification::instance();  // lives in the GUI thread, as in the program
    FatalCheck::install_throwing_handler();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
