#pragma once

#include <condition_variable>
#include <mutex>

// A semaphore that holds at most one permit and starts open. The grabber thread passes it before
// each grab; the mixer thread (a request for a picture) and stopping open it. Not a lock: it
// is opened by threads other than the one that passes it.
// Thread contract: every operation is safe from any thread; m_open only under m_lock.
class FrameGate {
public:
    FrameGate() = default;
    FrameGate(const FrameGate&) = delete;
    FrameGate& operator=(const FrameGate&) = delete;

    // Gives the one permit (a second open before a pass is lost: at most one frame per request).
    void open();
    // Waits until the gate is open, then closes it.
    void pass();
    bool isOpen() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = true;
};
