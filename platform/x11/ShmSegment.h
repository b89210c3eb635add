#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A System V shared-memory segment attached both here and in the X server, so that
// xcb_shm_get_image writes the screen straight into our memory. The segment is marked for removal
// as soon as the server has attached it: the kernel frees it when the last side detaches, so a
// crash of this process (or of the server) leaves nothing behind.
// Called on one thread at a time (its owner's).
class ShmSegment {
public:
    ShmSegment() = default;
    ~ShmSegment();

    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    // Makes a segment of size bytes and attaches it to the server behind conn. On failure
    // returns false, leaves nothing allocated and says why in *error.
    bool create(xcb_connection_t* conn, std::size_t size, std::string* error);
    // Detaches both sides; safe to call when nothing is attached.
    void release();

    bool valid() const { return m_addr != nullptr; }
    xcb_shm_seg_t id() const { return m_seg; }
    std::uint8_t* data() const { return static_cast<std::uint8_t*>(m_addr); }
    std::size_t size() const { return m_size; }

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_shm_seg_t m_seg = 0;
    void* m_addr = nullptr;
    std::size_t m_size = 0;
};
