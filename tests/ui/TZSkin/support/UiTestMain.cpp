// main() of the widget tests: a QApplication on Qt's offscreen platform, or with "--xvfb" on a
// real X server (Xvfb) that this program starts and stops itself.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "XvfbProcess.h"

int main(int argc, char** argv) {
    bool useXvfb = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xvfb") == 0)
            useXvfb = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    XvfbProcess xvfb;
    if (useXvfb) {
        const std::string display = xvfb.start();
        if (display.empty())
            return 1;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    xvfb.stop();
    return rc;
}
