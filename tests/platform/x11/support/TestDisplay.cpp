/*
 * Gives the tests their own X connection for moving the pointer, an environment variable set for a
 * scope, and one pixel read from a B, G, R, X frame.
 */
#include "TestDisplay.h"

#include <cstdlib>

TestDisplay::TestDisplay() {
    m_conn = xcb_connect(nullptr, nullptr);
    if (connected())
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
}

TestDisplay::~TestDisplay() {
    if (m_conn)
        xcb_disconnect(m_conn);
}

void TestDisplay::warpPointer(int x, int y) {
    xcb_warp_pointer(m_conn, XCB_NONE, m_root, 0, 0, 0, 0, int16_t(x), int16_t(y));
    // The reply to GetInputFocus comes only after the warp sent before it has been executed.
    free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_hadOld = old != nullptr;
    if (old)
        m_old = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_hadOld)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::uint32_t rgbAt(const std::uint8_t* frame, int frameWidth, int x, int y) {
    const std::uint8_t* p = frame + (std::size_t(y) * frameWidth + x) * 4;
    // Bytes 0, 0, 255 give 0xff0000.
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}
