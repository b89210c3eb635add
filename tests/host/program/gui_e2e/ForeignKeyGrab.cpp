/*
 * Opens a separate X connection to the given display, finds the first keycode for the keysym and
 * places a passive grab of that key with the given modifiers on the root window. held() reports
 * whether the server accepted the grab. waitForPress drains this connection's events until a press
 * of that keycode arrives or the time runs out. The destructor closes the connection, which
 * releases the grab.
 */
#include "ForeignKeyGrab.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QElapsedTimer>
#include <cstdlib>

ForeignKeyGrab::ForeignKeyGrab(const QString& display, uint32_t keysym, uint16_t modifiers) {
    // xcb_connect returns a connection object even on failure, so only the error check tells; a
    // failed one leaves m_held false and is still disconnected by the destructor.
    m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        // Only the first keycode mapped to the keysym is grabbed; with none, m_keycode stays 0 and
        // no grab is tried.
        m_keycode = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    if (m_keycode == 0)
        return;
    // The checked request waits for the server's answer, so a key another client already grabs
    // comes back as an error here and held() is false.
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 1, root, modifiers, m_keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    m_held = error == nullptr;
    std::free(error);
}

ForeignKeyGrab::~ForeignKeyGrab() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool ForeignKeyGrab::waitForPress(int timeoutMs) {
    if (!m_held)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The 0x7f mask clears the bit marking events sent by another client, so synthetic
            // presses count as well.
            const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS &&
                               reinterpret_cast<xcb_key_press_event_t*>(event)->detail == m_keycode;
            std::free(event);
            if (press)
                return true;
        }
        // Sleeps on the socket at most 100 ms, so the deadline is rechecked at least that often.
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, 100);
    }
    return false;
}
