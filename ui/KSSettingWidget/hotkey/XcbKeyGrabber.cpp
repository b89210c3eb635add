/*
 * Creates one grabber per process on first use and installs it as a native event filter. grab
 * turns the keysym into a key code and refuses a key this process already holds for another owner.
 * It then grabs the key on the root window once per lock combination and keeps a Grab record.
 * ungrab drops the records and their grabs. Each key press is matched against the records by key
 * code and masked modifier state, and activates the owner.
 */
#include "XcbKeyGrabber.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <cstdlib>

#include "GlobalShortcut.h"

namespace {

constexpr quint32 kNumLockKeysym = 0xff7f;
constexpr quint16 kFallbackNumLockMask = XCB_MOD_MASK_2;  // where most keyboard maps put it

// Null without an application or off the xcb platform, which makes instance() return null.
xcb_connection_t* connection() {
    auto* app = qGuiApp;
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* conn) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // The first screen's root, or none when the setup lists no screens.
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The first key code that produces the keysym in the current keyboard map, 0 for none.
quint8 keycodeOf(xcb_connection_t* conn, quint32 keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn);
    if (!symbols)
        return 0;
    quint8 keycode = 0;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        // The list ends with XCB_NO_SYMBOL, so a first entry equal to it means no key code.
        keycode = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    return keycode;
}

// The modifier bit that Num Lock sets in this keyboard map.
quint16 numLockMask(xcb_connection_t* conn) {
    const quint8 numLock = keycodeOf(conn, kNumLockKeysym);
    if (numLock == 0)
        return kFallbackNumLockMask;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr);
    if (!reply)
        return kFallbackNumLockMask;
    quint16 mask = 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // The reply lists keycodes_per_modifier codes for each of the eight modifiers in bit order, so
    // finding Num Lock in row 4 gives 1 << 4 = 16.
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (codes[modifier * perModifier + i] == numLock) {
                mask = static_cast<quint16>(1 << modifier);
                break;
            }
        }
    }
    std::free(reply);
    // A map with no row holding Num Lock also falls back.
    return mask ? mask : kFallbackNumLockMask;
}

}  // namespace

XcbKeyGrabber* XcbKeyGrabber::instance() {
    static XcbKeyGrabber* grabber = nullptr;
    // The pointer is created once; later calls return it only while a connection exists.
    if (!grabber && connection()) {
        grabber = new XcbKeyGrabber();  // lives as long as the process, like the filter list
        qGuiApp->installNativeEventFilter(grabber);
    }
    return connection() ? grabber : nullptr;
}

XcbKeyGrabber::Result XcbKeyGrabber::grab(GlobalShortcut* owner, const X11Key& key) {
    xcb_connection_t* conn = connection();
    const xcb_window_t root = conn ? rootWindow(conn) : xcb_window_t(XCB_WINDOW_NONE);
    if (!conn || root == XCB_WINDOW_NONE)
        return Result::Refused;
    const quint8 keycode = keycodeOf(conn, key.keysym);
    if (keycode == 0)
        return Result::NoSuchKey;
    // The server lets one client grab a key twice, so two shortcuts of this process would
    // silently share one key and the first release would take it from both.
    for (const Grab& held : std::as_const(m_grabs)) {
        // Entries of destroyed owners and the caller's own entries are skipped.
        if (held.owner && held.owner != owner && held.keycode == keycode &&
            held.modifiers == key.modifiers)
            return Result::Refused;
    }

    const quint16 numLock = numLockMask(conn);
    // XCB_MOD_MASK_LOCK is Caps Lock's bit. With Ctrl (4) and Num Lock on 16, the grabs use 4, 6,
    // 20 and 22; when Num Lock shares the Lock bit only two grabs are made.
    QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (numLock != XCB_MOD_MASK_LOCK)
        variants << numLock << static_cast<quint16>(numLock | XCB_MOD_MASK_LOCK);

    QList<xcb_void_cookie_t> cookies;
    for (quint16 lock : std::as_const(variants)) {
        // All requests go out before any is checked. Asynchronous modes keep keyboard and pointer
        // events flowing while a grab fires.
        cookies << xcb_grab_key_checked(conn, 1, root, key.modifiers | lock, keycode,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    QList<quint16> granted;
    bool refused = false;
    for (int i = 0; i < cookies.size(); ++i) {
        // BadAccess: another client holds this key with these modifiers.
        if (xcb_generic_error_t* error = xcb_request_check(conn, cookies[i])) {
            refused = true;
            std::free(error);
        } else {
            granted << variants[i];
        }
    }
    if (refused) {
        // Only the granted variants are ungrabbed, and the flush sends these unchecked requests
        // now.
        for (quint16 lock : std::as_const(granted))
            xcb_ungrab_key(conn, keycode, root, key.modifiers | lock);
        xcb_flush(conn);
        return Result::Refused;
    }
    m_grabs.append(Grab{owner, keycode, key.modifiers, variants});
    return Result::Grabbed;
}

void XcbKeyGrabber::ungrab(GlobalShortcut* owner) {
    xcb_connection_t* conn = connection();
    const xcb_window_t root = conn ? rootWindow(conn) : xcb_window_t(XCB_WINDOW_NONE);
    // Runs backwards so removeAt does not shift entries not yet visited. Records whose owner is
    // gone are removed too.
    for (int i = m_grabs.size() - 1; i >= 0; --i) {
        const Grab& held = m_grabs[i];
        if (held.owner && held.owner != owner)
            continue;
        // Without a root the records are still dropped.
        if (root != XCB_WINDOW_NONE) {
            for (quint16 lock : held.lockVariants)
                xcb_ungrab_key(conn, held.keycode, root, held.modifiers | lock);
        }
        m_grabs.removeAt(i);
    }
    if (conn)
        xcb_flush(conn);
}

bool XcbKeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The mask clears the bit set on events sent by another client.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Lock bits are masked off: Ctrl+F1 with Num Lock on bit 16 arrives as 4 | 16 and matches a
    // grab made with 4.
    const quint16 modifiers = press->state & x11RelevantModifiers();
    QPointer<GlobalShortcut> target;
    for (const Grab& held : std::as_const(m_grabs)) {
        if (held.owner && held.keycode == press->detail && held.modifiers == modifiers) {
            target = held.owner;
            break;
        }
    }
    // Activated outside the loop: a receiver may change or delete shortcuts.
    if (!target)
        return false;
    target->activate();
    // Returning true consumes the press, so Qt does not deliver it further.
    return true;
}
