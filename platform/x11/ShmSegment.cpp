/*
 * Owns one System V segment that both this process and the X server attach, so ShmGetImage can
 * write screen pixels straight into memory read here; create() undoes each finished step when a
 * later one fails, and release() detaches both sides.
 */
#include "ShmSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

ShmSegment::~ShmSegment() {
    release();
}

bool ShmSegment::create(xcb_connection_t* conn, std::size_t size, std::string* error) {
    // A second create() first drops the segment made before.
    release();
    const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0) {
        *error = std::string("shmget failed: ") + std::strerror(errno);
        return false;
    }
    void* addr = shmat(shmId, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        *error = std::string("shmat failed: ") + std::strerror(errno);
        // Removes the segment that could not be mapped.
        shmctl(shmId, IPC_RMID, nullptr);
        return false;
    }

    const xcb_shm_seg_t seg = xcb_generate_id(conn);
    // Checked, so that the server has attached (or refused) the segment before it is marked
    // for removal below; read_only = 0 because the server writes the pixels into it.
    xcb_generic_error_t* attachError =
        xcb_request_check(conn, xcb_shm_attach_checked(conn, seg, std::uint32_t(shmId), 0));
    shmctl(shmId, IPC_RMID, nullptr);
    if (attachError || xcb_connection_has_error(conn)) {
        *error = attachError ? "the X server could not attach the shared memory (X error " +
                                   std::to_string(attachError->error_code) + ")"
                             : "the X connection failed while attaching shared memory";
        std::free(attachError);
        shmdt(addr);
        return false;
    }
    m_conn = conn;
    m_seg = seg;
    m_addr = addr;
    m_size = size;
    return true;
}

void ShmSegment::release() {
    if (!m_addr)
        return;
    // The detach has no reply, so it is flushed to reach the server now; on a broken connection it
    // is not sent.
    if (m_conn && !xcb_connection_has_error(m_conn)) {
        xcb_shm_detach(m_conn, m_seg);
        xcb_flush(m_conn);
    }
    shmdt(m_addr);
    // After the reset valid() is false, and a later release(), such as the destructor's, returns
    // at once.
    m_conn = nullptr;
    m_seg = 0;
    m_addr = nullptr;
    m_size = 0;
}
