/*
 * Opens a second X connection to the display named by $DISPLAY and asks the server for passive key
 * grabs on the first screen's root window, reporting whether the server refused them. A failed
 * connection leaves m_conn null, and then grab and modifierState answer false and 0 without a
 * request. modifierState takes the pointer query's mask, which carries the current modifier and
 * lock bits.
 */
#include "RivalKeyGrabber.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

RivalKeyGrabber::RivalKeyGrabber() {
    // xcb_connect returns a connection object even when it fails, so only the error check tells
    // whether the display was reached.
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);  // $DISPLAY
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return;
    }
    m_conn = conn;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
}

RivalKeyGrabber::~RivalKeyGrabber() {
    if (m_conn)
        xcb_disconnect(m_conn);
}

bool RivalKeyGrabber::grab(quint32 keysym, quint16 modifiers) {
    if (!m_conn)
        return false;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_conn);
    // A keysym can map to several keycodes and only the first is grabbed; a null list or keycode 0
    // means the keyboard map lacks the keysym.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t keycode = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    if (keycode == 0)
        return false;
    xcb_generic_error_t* error =
        xcb_request_check(m_conn, xcb_grab_key_checked(m_conn, 1, m_root, modifiers, keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool granted = error == nullptr;
    std::free(error);
    return granted;
}

quint16 RivalKeyGrabber::modifierState() {
    if (!m_conn)
        return 0;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(m_conn, xcb_query_pointer(m_conn, m_root), nullptr);
    const quint16 state = reply ? reply->mask : 0;
    std::free(reply);
    return state;
}
