#pragma once

#include <QtGlobal>

struct xcb_connection_t;

// Another X client on the test's display: a connection of its own that grabs keys on the root
// window, as a second program holding a hot key would. Its grabs end with the connection.
// Test thread only.
class RivalKeyGrabber {
public:
    RivalKeyGrabber();
    ~RivalKeyGrabber();
    RivalKeyGrabber(const RivalKeyGrabber&) = delete;
    RivalKeyGrabber& operator=(const RivalKeyGrabber&) = delete;

    bool connected() const { return m_conn != nullptr; }
    // True when the server granted the grab (no other client holds that key combination).
    bool grab(quint32 keysym, quint16 modifiers);
    // The keyboard's modifier and lock state as the server sees it now.
    quint16 modifierState();

private:
    xcb_connection_t* m_conn = nullptr;
    quint32 m_root = 0;
};

// Core protocol modifier bits and keysyms the tests use.
constexpr quint16 kControlMask = 1 << 2;
constexpr quint16 kAltMask = 1 << 3;
constexpr quint16 kNumLockMask = 1 << 4;  // Mod2 in Xvfb's keyboard map
constexpr quint16 kCapsLockMask = 1 << 1;
constexpr quint32 keysymF(int n) {
    return 0xffbe + static_cast<quint32>(n - 1);
}
