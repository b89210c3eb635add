#pragma once

// The part of a capture rectangle that lies on the screen, and where that part sits inside the
// frame. Everything of the frame outside it is black: the X server refuses to copy (or copies
// garbage for) areas beyond the root window, so the grabber only ever asks for this part.
struct CaptureClip {
    int screenX = 0;  // top-left of the overlap in root-window pixels
    int screenY = 0;
    int frameX = 0;  // the same corner inside the frame
    int frameY = 0;
    int width = 0;  // size of the overlap; 0 when the rectangle misses the screen
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    // True when the overlap is the whole capture rectangle.
    bool covers(int frameWidth, int frameHeight) const {
        return frameX == 0 && frameY == 0 && width == frameWidth && height == frameHeight;
    }

    // Overlap of the rectangle (x, y, width, height) with a screen of screenWidth × screenHeight
    // whose top-left is 0, 0. Safe for any int inputs (no overflow).
    static CaptureClip compute(int x, int y, int width, int height, int screenWidth,
                               int screenHeight);
};
