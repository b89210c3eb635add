/*
 * Starts one Xvfb before the program's tests, exports its display through DISPLAY, and destroys
 * the server afterwards to stop it.
 */
#include "XvfbEnvironment.h"

#include <cstdlib>

std::unique_ptr<XvfbServer> XvfbEnvironment::s_server;

void XvfbEnvironment::SetUp() {
    s_server = std::make_unique<XvfbServer>(true);
    ASSERT_TRUE(s_server->started()) << "Xvfb did not start";
    setenv("DISPLAY", s_server->display().c_str(), 1);
}

void XvfbEnvironment::TearDown() {
    s_server.reset();
}
