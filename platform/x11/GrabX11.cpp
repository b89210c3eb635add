/*
 * Captures a fixed rectangle of the X root window into a B, G, R, X frame, with the pointer
 * optionally drawn over it. The constructor connects to the display, checks the pixel format,
 * probes XFixes and MIT-SHM, and picks the frame buffer. That buffer is the shared segment itself
 * when the on-screen part fills the whole frame; otherwise it is a zeroed vector into which
 * copyRows places the on-screen part. Each grab() reads the screen through ShmGetImage or GetImage
 * and then blends the cursor; grabEx() copies the result into a pool node. A lost connection
 * leaves the grabber unready for good.
 */
#include "GrabX11.h"

#include <xcb/shm.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CursorBlend.h"
#include "MemBlock/GXMemPool.h"

namespace {

// Gives 0 for a non-positive side or a count above INT_MAX, and the class treats 0 as an unusable
// size: 1920 × 1080 gives 8,294,400, while 40000 × 20000 gives 3,200,000,000 in 64 bits, which is
// above INT_MAX, so the result is 0.
int checkedFrameBytes(int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    const long long bytes = static_cast<long long>(width) * height * 4;
    return bytes > INT_MAX ? 0 : static_cast<int>(bytes);
}

}  // namespace

GrabX11::GrabX11(int x, int y, int width, int height, bool grabMouse)
    : m_x(x),
      m_y(y),
      m_width(width),
      m_height(height),
      m_frameBytes(checkedFrameBytes(width, height)),
      m_grabMouse(grabMouse) {
    initDrawer();
}

GrabX11::~GrabX11() {
    // The segment's release sends a detach over m_conn, so it must run before the disconnect
    // below; the member's own destructor then finds nothing left to release.
    m_shm.release();
    if (m_conn)
        xcb_disconnect(m_conn);
}

void GrabX11::initDrawer() {
    if (m_frameBytes == 0) {
        failSetUp("invalid capture size " + std::to_string(m_width) + "x" +
                  std::to_string(m_height));
        return;
    }
    if (!connectToDisplay())
        return;

    setUpXFixes();
    setUpShm();
    try {
        // Zero-copy works only when the segment exists and the on-screen part is the whole frame;
        // otherwise the segment's rows sit at another offset and stride, and copyRows must place
        // them.
        if (m_shm.valid() && m_clip.covers(m_width, m_height)) {
            // The server's image has exactly the frame's layout: no copy needed.
            m_pixels = m_shm.data();
        } else {
            m_frame.assign(std::size_t(m_frameBytes), 0);  // black where the screen is not
            m_pixels = m_frame.data();
        }
    } catch (const std::bad_alloc&) {
        failSetUp("out of memory for a " + std::to_string(m_frameBytes) + "-byte frame");
        return;
    }
    // Set only after every step has succeeded; grab() and grabEx() check it first.
    m_ready.store(true);
}

bool GrabX11::connectToDisplay() {
    int screenNumber = 0;
    // xcb_connect returns a connection object even on failure, hence the error check rather than a
    // null check; the object is kept, and the destructor closes it.
    m_conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_conn)) {
        const char* name = std::getenv("DISPLAY");
        failSetUp(std::string("cannot open X display \"") + (name ? name : "") + "\"");
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        failSetUp("X screen " + std::to_string(screenNumber) + " does not exist");
        return false;
    }
    const xcb_screen_t* screen = it.data;
    if (!screenFormatIsBgrx(screen))
        return false;
    m_root = screen->root;
    m_clip = CaptureClip::compute(m_x, m_y, m_width, m_height, screen->width_in_pixels,
                                  screen->height_in_pixels);
    return true;
}

// Frames are handed on as B, G, R, X bytes without conversion, so the screen must store pixels
// that way: 32 bits per pixel, least significant byte first, red in bits 16-23, blue in 0-7.
bool GrabX11::screenFormatIsBgrx(const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    int bitsPerPixel = 0;
    int scanlinePad = 0;
    xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup);
    // A pad of at most 32 bits with 32 bits per pixel means rows carry no padding, so a row of w
    // pixels is exactly w × 4 bytes, as copyRows assumes.
    for (; formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            bitsPerPixel = formats.data->bits_per_pixel;
            scanlinePad = formats.data->scanline_pad;
        }
    }
    const xcb_visualtype_t* visual = nullptr;
    xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen);
    for (; depths.rem && !visual; xcb_depth_next(&depths)) {
        xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(depths.data);
        for (; v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    const bool ok = bitsPerPixel == 32 && scanlinePad <= 32 &&
                    setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && visual &&
                    visual->red_mask == 0xff0000 && visual->green_mask == 0x00ff00 &&
                    visual->blue_mask == 0x0000ff;
    if (!ok) {
        failSetUp("unsupported screen format: depth " + std::to_string(screen->root_depth) + ", " +
                  std::to_string(bitsPerPixel) + " bits per pixel");
    }
    return ok;
}

void GrabX11::setUpXFixes() {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_conn, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return;
    // The server answers cursor requests only after the client has announced its version.
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
        m_conn, xcb_xfixes_query_version(m_conn, XCB_XFIXES_MAJOR_VERSION, 0), nullptr);
    // Without the extension or a version reply, grabs simply go without the cursor.
    m_hasXFixes = version != nullptr;
    std::free(version);
}

void GrabX11::setUpShm() {
    if (m_clip.empty())
        return;  // nothing of the screen to read
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_conn, &xcb_shm_id);
    if (!ext || !ext->present) {
        m_fallbackReason = "the X server has no MIT-SHM extension";
        return;
    }
    const std::size_t bytes = std::size_t(m_clip.width) * std::size_t(m_clip.height) * 4;
    std::string why;
    // On failure m_shm stays invalid, so grab() uses GetImage, and fallbackReason() keeps the
    // error text.
    if (!m_shm.create(m_conn, bytes, &why))
        m_fallbackReason = why;
}

std::uint8_t* GrabX11::grab() {
    if (!m_ready.load())
        return nullptr;

    // The cursor request goes out first so that both replies travel in one round trip.
    const bool withCursor = m_grabMouse.load() && m_hasXFixes;
    xcb_xfixes_get_cursor_image_cookie_t cursorCookie{};
    if (withCursor)
        cursorCookie = xcb_xfixes_get_cursor_image(m_conn);

    bool ok = true;
    // Example: a request at 1,000,000 ns with the reply back at 1,600,000 ns gives m_grabNs =
    // 1,300,000.
    const std::int64_t requested = gx_monotonic_ns();
    // An empty clip leaves ok true: the frame stays black as it was initialised, and drawCursor
    // skips the cursor.
    if (!m_clip.empty())
        ok = m_shm.valid() ? copyWithShm() : copyWithGetImage();
    // The server copies somewhere between request and reply: the midpoint is the best guess.
    m_grabNs = requested + (gx_monotonic_ns() - requested) / 2;

    if (withCursor) {
        if (ok) {
            drawCursor(cursorCookie);
        } else {
            // The cursor reply must still be consumed, or it would stay queued on the connection.
            xcb_discard_reply(m_conn, cursorCookie.sequence);
        }
    }
    if (!ok)
        return nullptr;
    // Cleared only on the first success after a failed grab, so working grabs do not take the lock
    // every frame; setup errors stay, because an unready grabber has already returned.
    if (m_lastGrabFailed) {
        m_lastGrabFailed = false;
        setError(std::string());
    }
    return m_pixels;
}

GXMemNode* GrabX11::grabEx() {
    if (!m_ready.load() || !m_take || !m_giveBack)
        return nullptr;
    // Taken before grabbing, so when no buffer is free the screen is not read at all.
    GXMemNode* node = m_take(m_frameBytes);
    if (!node)
        return nullptr;
    if (!node->data || node->total < m_frameBytes) {
        m_giveBack(node);
        setError("the node source gave a buffer smaller than a frame");
        return nullptr;
    }
    const std::uint8_t* pixels = grab();
    if (!pixels) {
        m_giveBack(node);
        return nullptr;
    }
    // grab() returns the grabber's own buffer, which the next grab overwrites, hence the copy.
    std::memcpy(node->data, pixels, std::size_t(m_frameBytes));
    node->used = m_frameBytes;
    node->captureNs = m_grabNs;
    return node;
}

void GrabX11::setNodeSource(NodeTake take, NodeGiveBack giveBack) {
    m_take = std::move(take);
    m_giveBack = std::move(giveBack);
}

std::string GrabX11::errorText() const {
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_error;
}

bool GrabX11::copyWithShm() {
    xcb_generic_error_t* error = nullptr;
    // The server writes the image at offset 0 of the segment, with every bit plane (~0u).
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        m_conn,
        xcb_shm_get_image(m_conn, m_root, std::int16_t(m_clip.screenX),
                          std::int16_t(m_clip.screenY), std::uint16_t(m_clip.width),
                          std::uint16_t(m_clip.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_shm.id(),
                          0),
        &error);
    if (!reply) {
        reportGrabError("ShmGetImage", error);
        return false;
    }
    // A reported size below the segment's means part of the rectangle was not written.
    const bool complete = reply->size >= m_shm.size();
    std::free(reply);
    if (!complete) {
        reportGrabError("ShmGetImage (short image)", nullptr);
        return false;
    }
    // The segment's rows are packed, clip width × 4 bytes apart.
    if (m_pixels != m_shm.data())
        copyRows(m_shm.data(), m_clip.width * 4);
    return true;
}

bool GrabX11::copyWithGetImage() {
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_conn,
        xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, std::int16_t(m_clip.screenX),
                      std::int16_t(m_clip.screenY), std::uint16_t(m_clip.width),
                      std::uint16_t(m_clip.height), ~0u),
        &error);
    if (!reply) {
        reportGrabError("GetImage", error);
        return false;
    }
    const int stride = m_clip.width * 4;
    // A reply shorter than stride × height is refused before copying. The reply is freed only
    // after copyRows, because the pixels live inside it.
    const bool complete = xcb_get_image_data_length(reply) >= stride * m_clip.height;
    if (complete)
        copyRows(xcb_get_image_data(reply), stride);
    std::free(reply);
    if (!complete)
        reportGrabError("GetImage (short image)", nullptr);
    return complete;
}

// Places the on-screen part, srcStride bytes per row, at its spot in the frame.
void GrabX11::copyRows(const std::uint8_t* src, int srcStride) {
    const std::size_t rowBytes = std::size_t(m_clip.width) * 4;
    const std::size_t frameStride = std::size_t(m_width) * 4;
    // Example: in an 800-wide frame, a part starting at frame (100, 50) begins at 50 × 3200 + 100
    // × 4 = 160,400 bytes.
    std::uint8_t* dst =
        m_pixels + std::size_t(m_clip.frameY) * frameStride + std::size_t(m_clip.frameX) * 4;
    for (int row = 0; row < m_clip.height; ++row) {
        std::memcpy(dst, src, rowBytes);
        dst += frameStride;
        src += srcStride;
    }
}

bool GrabX11::drawCursor(xcb_xfixes_get_cursor_image_cookie_t cookie) {
    xcb_xfixes_get_cursor_image_reply_t* cursor =
        xcb_xfixes_get_cursor_image_reply(m_conn, cookie, nullptr);
    if (!cursor)
        return false;
    bool drawn = false;
    const int pixels = xcb_xfixes_get_cursor_image_cursor_image_length(cursor);
    // A reply whose image array is shorter than width × height is skipped, so blendCursor never
    // reads past it.
    if (!m_clip.empty() && cursor->width > 0 && cursor->height > 0 &&
        pixels >= cursor->width * cursor->height) {
        // The hot spot is the pointer position; the image's top-left lies up and left of it.
        // Like the screen itself, the cursor ends at the screen's edge: it is drawn into the
        // on-screen part of the frame only, and the rest stays black.
        const int stride = m_width * 4;
        std::uint8_t* onScreen = m_pixels + std::size_t(m_clip.frameY) * std::size_t(stride) +
                                 std::size_t(m_clip.frameX) * 4;
        // Example: pointer at screen (500, 300), hot spot (4, 4), part starting at screen (100,
        // 0): the image's top-left lands at (396, 296) within the part.
        const int left = cursor->x - cursor->xhot - m_clip.screenX;
        const int top = cursor->y - cursor->yhot - m_clip.screenY;
        // blendCursor sees only the clip's size but steps by the full frame stride; grab() ignores
        // the result.
        drawn = blendCursor(onScreen, m_clip.width, m_clip.height, stride,
                            xcb_xfixes_get_cursor_image_cursor_image(cursor), cursor->width,
                            cursor->height, left, top);
    }
    std::free(cursor);
    return drawn;
}

void GrabX11::failSetUp(const std::string& why) {
    std::fprintf(stderr, "create error ...\n");
    std::fprintf(stderr, "GrabX11: %s\n", why.c_str());
    m_ready.store(false);
    setError(why);
}

void GrabX11::reportGrabError(const char* request, xcb_generic_error_t* error) {
    // Makes the next successful grab() clear the error text.
    m_lastGrabFailed = true;
    if (xcb_connection_has_error(m_conn)) {
        // A lost connection does not come back; further grabs would only fail again.
        m_ready.store(false);
        setError("the X connection was lost");
    } else if (error) {
        setError(std::string(request) + " failed with X error " +
                 std::to_string(error->error_code));
    } else {
        setError(std::string(request) + " failed");
    }
    // Freed on every path; free(nullptr) does nothing.
    std::free(error);
}

void GrabX11::setError(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_error = text;
}
