#pragma once

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureClip.h"
#include "ScreenGrabber.h"
#include "ShmSegment.h"

struct GXMemNode;

// Copies one fixed rectangle of the X screen (root window) into frames of width × height pixels,
// 4 bytes each in the order B, G, R, X (the fourth byte carries no colour), rows top-down, stride
// width × 4, optionally with the mouse cursor drawn in.
//
// The screen is read with MIT-SHM into a segment made once per grabber; without MIT-SHM (remote
// display, extension disabled) it falls back to plain GetImage. Parts of the rectangle beyond the
// screen are black (the cursor too ends at the screen's edge). A grabber that could not be set up
// (no display, unusable screen format, invalid size) says why in errorText() and gives null frames;
// it never throws.
//
// Construction, setNodeSource() and destruction on the owner's thread; grab() and grabEx() on one
// thread at a time (the grabber thread); setGrabMouse(), isReady() and errorText() safe from any
// thread.
class GrabX11 : public ScreenGrabber {
public:
    GrabX11(int x, int y, int width, int height, bool grabMouse);
    ~GrabX11() override;

    GrabX11(const GrabX11&) = delete;
    GrabX11& operator=(const GrabX11&) = delete;

    // Connects to $DISPLAY, checks the screen format and makes the grab buffer; called by the
    // constructor. On failure the grabber stays unready and errorText() says why.
    void initDrawer();
    // Copies the rectangle (and the cursor, if enabled) into the pixel buffer and returns it, or
    // null when the grabber is unready or the X server refused the copy. The buffer belongs to
    // the grabber and is overwritten by the next grab().
    std::uint8_t* grab();
    // Takes a buffer of frameBytes() from the node source; if one comes, grabs into it and returns
    // it with used = frameBytes() and captureNs = the grab's time (grabNs()). Null when no node
    // source is set, no buffer was free (nothing is grabbed then) or the grab failed (the buffer is
    // given back).
    GXMemNode* grabEx() override;

    void setNodeSource(NodeTake take, NodeGiveBack giveBack) override;
    // Takes effect with the next frame.
    void setGrabMouse(bool on) override { m_grabMouse.store(on); }
    bool grabMouse() const override { return m_grabMouse.load(); }

    bool isReady() const override { return m_ready.load(); }
    // Empty while the grabber works; otherwise what went wrong last.
    std::string errorText() const override;
    // True when frames come through MIT-SHM; false on the GetImage fallback.
    bool usesShm() const { return m_shm.valid(); }
    // Why MIT-SHM is not used (empty when it is, or when the rectangle misses the screen).
    const std::string& fallbackReason() const { return m_fallbackReason; }

    int x() const override { return m_x; }
    int y() const override { return m_y; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    // width × height × 4, or 0 when the size is not usable.
    int frameBytes() const override { return m_frameBytes; }
    // When the last grab() read the screen, on gx_monotonic_ns()'s clock; grabber thread only.
    std::int64_t grabNs() const { return m_grabNs; }

private:
    bool connectToDisplay();
    bool screenFormatIsBgrx(const xcb_screen_t* screen);
    void setUpXFixes();
    void setUpShm();
    bool copyWithShm();
    bool copyWithGetImage();
    void copyRows(const std::uint8_t* src, int srcStride);
    bool drawCursor(xcb_xfixes_get_cursor_image_cookie_t cookie);
    void failSetUp(const std::string& why);
    void reportGrabError(const char* request, xcb_generic_error_t* error);
    void setError(const std::string& text);

    std::uint8_t* m_pixels = nullptr;  // the shm segment itself, or m_frame
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    int m_frameBytes;
    std::atomic<bool> m_grabMouse;

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    CaptureClip m_clip;
    ShmSegment m_shm;
    std::vector<std::uint8_t> m_frame;  // used when the frame is not the shm segment as it is
    bool m_hasXFixes = false;
    bool m_lastGrabFailed = false;
    std::int64_t m_grabNs = 0;
    std::string m_fallbackReason;

    NodeTake m_take;
    NodeGiveBack m_giveBack;

    std::atomic<bool> m_ready{false};
    mutable std::mutex m_errorLock;
    std::string m_error;  // guarded by m_errorLock
};
