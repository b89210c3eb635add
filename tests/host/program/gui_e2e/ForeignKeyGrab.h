#pragma once

#include <QString>
#include <cstdint>

struct xcb_connection_t;

// Another X client holding a key: a passive grab of one key with exact modifiers on the root
// window, made on a connection of its own and released when the object goes (the connection
// closes). Used from the test thread only.
class ForeignKeyGrab {
public:
    // keysym e.g. 0xffbe (F1); modifiers an X modifier mask, e.g. XCB_MOD_MASK_CONTROL.
    ForeignKeyGrab(const QString& display, uint32_t keysym, uint16_t modifiers);
    ~ForeignKeyGrab();
    ForeignKeyGrab(const ForeignKeyGrab&) = delete;
    ForeignKeyGrab& operator=(const ForeignKeyGrab&) = delete;

    bool held() const { return m_held; }
    // Waits up to `timeoutMs` for a press of the grabbed key delivered to this client.
    bool waitForPress(int timeoutMs);

private:
    xcb_connection_t* m_connection = nullptr;
    uint8_t m_keycode = 0;
    bool m_held = false;
};
