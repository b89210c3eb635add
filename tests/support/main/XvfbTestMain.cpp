// main() of the test programs that need an X server: one Xvfb for the whole program.
#include <gtest/gtest.h>

#include "XvfbEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
