// main() of the Qt test programs: a QApplication on Qt's offscreen platform with no $DISPLAY, so a
// grabber or window made by a test can never reach a real screen; or, with "--xvfb", on a real
// X server (Xvfb) that this program starts and stops itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "XvfbServer.h"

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

    std::unique_ptr<XvfbServer> xvfb;
    if (useXvfb) {
        xvfb = std::make_unique<XvfbServer>();
        if (!xvfb->started()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return rc;  // the server, if any, is killed by its PID here
}
