#pragma once

#include <sys/types.h>

// The paint client (ks_paint_client) running on $DISPLAY with its window at x, y, width, height;
// see paint_client/PaintClient.cpp for what it paints. Killed by its PID when this object goes.
// Called on the test's main thread only.
class PaintClient {
public:
    static constexpr unsigned kRed = 0xff0000;
    static constexpr unsigned kGreen = 0x00ff00;
    static constexpr unsigned kBlue = 0x0000ff;
    static constexpr unsigned kWhite = 0xffffff;
    static constexpr unsigned kCursorColour = 0xffff00;
    static constexpr int kCursorSize = 8;
    static constexpr int kCursorHotX = 2;
    static constexpr int kCursorHotY = 3;
    static constexpr int kCounterSize = 16;

    PaintClient(int x, int y, int width, int height);
    ~PaintClient();

    PaintClient(const PaintClient&) = delete;
    PaintClient& operator=(const PaintClient&) = delete;

    // True once the window is painted.
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};
