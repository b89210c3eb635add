/*
 * open sets the flag under the lock and notifies only after releasing it. pass waits for the flag
 * and clears it again, so each open lets at most one pass through.
 */
#include "FrameGate.h"

void FrameGate::open() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
    }
    m_opened.notify_one();
}

void FrameGate::pass() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_opened.wait(lock, [this] { return m_open; });
    m_open = false;
}

bool FrameGate::isOpen() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_open;
}
