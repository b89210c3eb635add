// Runs the plug-in tests under a QCoreApplication. Two helper modes let a test start this binary
// as a second process:
//   --hold-lock NAME     takes the single-instance lock NAME, prints "held" or "refused" and
//                        keeps running until its standard input closes;
//   --print-data-path    prints the application data path for APP_NAME "Kestrova".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "CommonPlugin.h"
#include "ICommon.h"

namespace {

int holdLock(const char* name) {
    ICommon* common = CommonPlugin::load();
    if (common == nullptr) {
        std::puts("no plug-in");
        return 2;
    }
    std::puts(common->check_single_exe(name) ? "held" : "refused");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

int printDataPath() {
    ICommon* common = CommonPlugin::load();
    if (common == nullptr) {
        return 2;
    }
    common->setGlobalVar("APP_NAME", QStringLiteral("Kestrova"));
    std::puts(common->getAppDataPath().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) {
        return holdLock(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--print-data-path") == 0) {
        return printDataPath();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
