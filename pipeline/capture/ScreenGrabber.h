#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct GXMemNode;

// What the grabber thread (CaptureScreen) needs from a screen source: frames of width × height
// pixels, 4 bytes each in the order B, G, R, X, rows top-down, stride width × 4, put into buffers
// of the owner's node source and stamped with their capture time on gx_monotonic_ns()'s clock.
// Implementations: GrabX11 (the X root window) and PortalGrab (the desktop's screen-cast portal
// and a PipeWire stream).
//
// Construction, setNodeSource() and destruction on the owner's thread; open() and grabEx() on
// one thread at a time (the grabber thread); setGrabMouse(), isReady(), errorText(), ended() and
// interrupt() safe from any thread.
class ScreenGrabber {
public:
    // Where grabEx() takes a buffer of len bytes (null: none free) and gives back a buffer it
    // took but could not fill.
    using NodeTake = std::function<GXMemNode*(int len)>;
    using NodeGiveBack = std::function<void(GXMemNode*)>;

    virtual ~ScreenGrabber() = default;

    // Set-up that may wait for the desktop (a permission dialog, the first frame), so it runs on
    // the grabber thread, bounded in time and cut short by interrupt(). True when frames can
    // come; otherwise errorText() says why.
    virtual bool open() { return isReady(); }
    // Takes a buffer of frameBytes() from the node source and fills it with the latest picture,
    // captureNs set. Null when no node source is set, no buffer was free or no picture could be
    // had (the buffer is given back).
    virtual GXMemNode* grabEx() = 0;
    virtual void setNodeSource(NodeTake take, NodeGiveBack giveBack) = 0;
    // Takes effect with the next frame (or, where the desktop draws the cursor, the next session).
    virtual void setGrabMouse(bool on) = 0;
    virtual bool grabMouse() const = 0;
    virtual bool isReady() const = 0;
    // Empty while the grabber works; otherwise what went wrong last.
    virtual std::string errorText() const = 0;
    // The source went away for good by itself (the desktop stopped sharing the screen): the run
    // ends, and the recording with it.
    virtual bool ended() const { return false; }
    // Asks a waiting open() or grabEx() to give up soon.
    virtual void interrupt() {}

    // The rectangle on the desktop.
    virtual int x() const = 0;
    virtual int y() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // width × height × 4, or 0 when the size is not usable.
    virtual int frameBytes() const = 0;
};
