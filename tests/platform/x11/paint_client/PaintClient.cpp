// A tiny X client for the grabber's tests. It opens an undecorated window at a given place and
// paints it in four known colours, one per quadrant:
//   top-left red 0xff0000, top-right green 0x00ff00, bottom-left blue 0x0000ff,
//   bottom-right white 0xffffff,
// plus a 16 × 16 counter block in the middle whose colour is the frame counter (1, 2, 3, ...,
// as 0xRRGGBB), repainted continuously so that every frame on the screen differs.
// Inside the window the pointer is a solid yellow 8 × 8 square with its hot spot at (2, 3).
// Prints "ready" on stdout once the first frame is on the screen.
//
// Usage: ks_paint_client X Y WIDTH HEIGHT
#include <xcb/xcb.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCounterSize = 16;

void fill(xcb_connection_t* conn, xcb_window_t window, xcb_gcontext_t gc, unsigned colour, int x,
          int y, int w, int h) {
    const uint32_t value = colour;
    xcb_change_gc(conn, gc, XCB_GC_FOREGROUND, &value);
    const xcb_rectangle_t rect = {int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
    xcb_poly_fill_rectangle(conn, window, gc, 1, &rect);
}

// Round trip: everything sent before has been executed by the server.
bool sync(xcb_connection_t* conn) {
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    return !xcb_connection_has_error(conn);
}

xcb_cursor_t makeSquareCursor(xcb_connection_t* conn, xcb_window_t root) {
    const xcb_pixmap_t bits = xcb_generate_id(conn);
    xcb_create_pixmap(conn, 1, bits, root, 8, 8);
    const xcb_gcontext_t gc = xcb_generate_id(conn);
    const uint32_t one = 1;
    xcb_create_gc(conn, gc, bits, XCB_GC_FOREGROUND, &one);
    const xcb_rectangle_t all = {0, 0, 8, 8};
    xcb_poly_fill_rectangle(conn, bits, gc, 1, &all);
    const xcb_cursor_t cursor = xcb_generate_id(conn);
    // Source and mask all set: every pixel opaque in the foreground colour, yellow.
    xcb_create_cursor(conn, cursor, bits, bits, 0xffff, 0xffff, 0, 0, 0, 0, 2, 3);
    xcb_free_gc(conn, gc);
    xcb_free_pixmap(conn, bits);
    return cursor;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (w < 2 * kCounterSize || h < 2 * kCounterSize) {
        std::fprintf(stderr, "window too small\n");
        return 2;
    }

    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;

    const xcb_window_t window = xcb_generate_id(conn);
    const xcb_cursor_t cursor = makeSquareCursor(conn, screen->root);
    const uint32_t values[] = {1, cursor};  // override-redirect: placed exactly as asked
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y),
                      uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_CURSOR, values);
    xcb_map_window(conn, window);
    const xcb_gcontext_t gc = xcb_generate_id(conn);
    xcb_create_gc(conn, gc, window, 0, nullptr);

    const int hw = w / 2, hh = h / 2;
    const int cx = hw - kCounterSize / 2, cy = hh - kCounterSize / 2;
    for (unsigned counter = 1;; counter = (counter + 1) & 0xffffff) {
        if (counter == 0)
            counter = 1;
        fill(conn, window, gc, 0xff0000, 0, 0, hw, hh);
        fill(conn, window, gc, 0x00ff00, hw, 0, w - hw, hh);
        fill(conn, window, gc, 0x0000ff, 0, hh, hw, h - hh);
        fill(conn, window, gc, 0xffffff, hw, hh, w - hw, h - hh);
        fill(conn, window, gc, counter, cx, cy, kCounterSize, kCounterSize);
        if (!sync(conn))
            return 1;
        if (counter == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        usleep(2000);  // keeps two test processes from starving each other on a small machine
    }
}
