/*
 * Puts a test-controlled gate in front of each frame. A grabber-thread call counts itself as
 * entered, wakes any waiter, then blocks until the test has released a permit. It then copies the
 * frame, gives the node back to its pool and counts a delivery. Every counter, the permits and the
 * stored frames sit under m_lock, and every change signals m_changed, so waitFor() sees both the
 * arrival and the hand-over.
 */
#include "GatedConsumer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

bool GatedConsumer::hook(void* node, int len, void* context) {
    return static_cast<GatedConsumer*>(context)->take(static_cast<GXMemNode*>(node), len);
}

bool GatedConsumer::take(GXMemNode* node, int len) {
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_entered;
    m_changed.notify_all();
    // The predicate form survives spurious wake-ups. Permits add up, so release(2) lets two
    // waiting or later calls through, one each.
    m_changed.wait(lock, [this] { return m_permits > 0; });
    --m_permits;
    // For a 64x32 frame this is 64*32*4 = 8192 bytes. A mismatch in either the passed length or
    // node->used only clears the flag, and the copy below never takes more than this many bytes.
    const int expected = m_width * m_height * 4;
    if (len != expected || node->used != expected)
        m_lengthsRight = false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(node->data);
    m_frames.emplace_back(data, data + std::min(len, expected));
    // The frame was copied first because the node must not be touched once it is back in its pool.
    node->pool->gx_free(node);  // the node is ours now
    ++m_delivered;
    m_changed.notify_all();
    // The caller gets m_goOn, so after setResult(false) every later call returns false.
    return m_goOn;
}

void GatedConsumer::release(int permits) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_permits += permits;
    m_changed.notify_all();
}

bool GatedConsumer::waitFor(int entered, int delivered) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(60),
                              [&] { return m_entered >= entered && m_delivered >= delivered; });
}

void GatedConsumer::setResult(bool goOn) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_goOn = goOn;
}

int GatedConsumer::entered() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entered;
}

int GatedConsumer::delivered() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_delivered;
}

std::uint32_t GatedConsumer::pixel(int frame, int x, int y) {
    std::lock_guard<std::mutex> lock(m_lock);
    const std::uint8_t* p = m_frames.at(frame).data() + (std::size_t(y) * m_width + x) * 4;
    // Bytes are stored blue, green, red, then a fourth that is dropped. For example, bytes
    // 0x33,0x22,0x11,0xff give 0x112233.
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

bool GatedConsumer::allLengthsRight() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lengthsRight;
}

bool GatedConsumer::frameHolds(int frame, std::uint32_t rgb) {
    std::lock_guard<std::mutex> lock(m_lock);
    const std::vector<std::uint8_t>& f = m_frames.at(frame);
    // The i + 3 bound skips a trailing partial pixel instead of reading past the vector.
    for (std::size_t i = 0; i + 3 < f.size(); i += 4) {
        if (((std::uint32_t(f[i + 2]) << 16) | (std::uint32_t(f[i + 1]) << 8) | f[i]) == rgb)
            return true;
    }
    return false;
}
