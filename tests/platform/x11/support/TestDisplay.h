#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>

// The test's own connection to $DISPLAY, for moving the pointer.
// Called on the test's main thread only.
class TestDisplay {
public:
    TestDisplay();
    ~TestDisplay();

    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool connected() const { return m_conn && !xcb_connection_has_error(m_conn); }
    // Moves the pointer to (x, y) on the root window; returns once the server has done it.
    void warpPointer(int x, int y);

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
};

// Sets an environment variable for a scope and puts the old value back (unset if it was unset).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);  // value null: unset
    ~ScopedEnv();

    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_hadOld;
};

// One pixel of a B, G, R, X frame as 0xRRGGBB.
std::uint32_t rgbAt(const std::uint8_t* frame, int frameWidth, int x, int y);
