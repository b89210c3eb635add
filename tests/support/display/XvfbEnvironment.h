#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "XvfbServer.h"

// Starts one Xvfb (with MIT-SHM) for a whole test program and points DISPLAY at it; the server
// is killed by its PID when the program's tests are done.
// Called on the test's main thread only.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static XvfbServer* server() { return s_server.get(); }

private:
    static std::unique_ptr<XvfbServer> s_server;
};
