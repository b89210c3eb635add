/*
 * Implements a mutex-guarded FIFO of AVPackets as a singly linked list of av_malloc'd cells, where
 * each cell owns one packet reference. enqueue() makes the packet refcounted and moves its
 * reference into a new cell. With a bound, it first waits on m_notFull until fewer than max cells
 * are queued, then appends the cell. get() unlinks the head, signals m_notFull, and moves the
 * reference out after dropping the lock. abort() wakes both condition variables so waiting callers
 * return -1, and flush() frees every cell but leaves the abort flag as it is.
 */
#include "PacketQueue.h"

extern "C" {
#include <libavutil/mem.h>
}

struct PacketQueue::Cell {
    AVPacket pkt;
    Cell* next;
};

namespace {

// Passing this as max makes enqueue() skip the wait for room, so put() never blocks.
constexpr int kUnbounded = -1;

}  // namespace

PacketQueue::PacketQueue() = default;

PacketQueue::~PacketQueue() {
    // Releases every packet reference and cell still queued.
    flush();
}

int PacketQueue::put(AVPacket* pkt) {
    return enqueue(pkt, kUnbounded);
}

int PacketQueue::put_block(AVPacket* pkt, int max) {
    return enqueue(pkt, max);
}

int PacketQueue::enqueue(AVPacket* pkt, int max) {
    // The queue keeps the data past the encoder's next call, so borrowed data is copied into a
    // buffer of the packet's own first.
    if (pkt->data != nullptr && av_packet_make_refcounted(pkt) < 0) {
        av_packet_unref(pkt);
        return -1;
    }
    Cell* cell = static_cast<Cell*>(av_malloc(sizeof(Cell)));
    if (cell == nullptr) {
        av_packet_unref(pkt);
        return -1;
    }
    // After the move pkt is blank, so the caller holds nothing on every path below.
    av_packet_move_ref(&cell->pkt, pkt);
    cell->next = nullptr;

    std::unique_lock<std::mutex> lock(m_mutex);
    // With max 8 and 8 cells queued, the producer sleeps until get() removes one or abort() is
    // called. The predicate is rechecked after spurious wake-ups.
    if (max != kUnbounded) {
        m_notFull.wait(lock, [&] { return m_abort || m_count < max; });
        if (m_abort) {
            // The lock is dropped first so the reference is released outside the mutex.
            lock.unlock();
            av_packet_unref(&cell->pkt);
            av_free(cell);
            return -1;
        }
    }
    // An empty queue has both ends null, so the first cell becomes head and tail at once.
    if (m_last == nullptr) {
        m_first = cell;
    } else {
        m_last->next = cell;
    }
    m_last = cell;
    m_count += 1;
    // For example, a 1000-byte packet adds 1088 here, and get() subtracts the same amount.
    m_bytes += cell->pkt.size + kCellBytes;
    m_notEmpty.notify_one();
    return 0;
}

int PacketQueue::get(AVPacket* pkt, bool block) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Abort wins even when packets remain, so consumers stop without draining the queue.
    if (m_abort) {
        return -1;
    }
    while (m_first == nullptr) {
        if (!block) {
            return 0;
        }
        // The enclosing while loop rechecks m_first after each wake-up, whether spurious or from
        // enqueue() or abort().
        m_notEmpty.wait(lock);
        if (m_abort) {
            return -1;
        }
    }
    Cell* cell = m_first;
    m_first = cell->next;
    if (m_first == nullptr) {
        m_last = nullptr;
    }
    m_count -= 1;
    m_bytes -= cell->pkt.size + kCellBytes;
    m_notFull.notify_one();
    // The cell is already unlinked, so moving its reference and freeing it need no lock.
    lock.unlock();

    av_packet_move_ref(pkt, &cell->pkt);
    av_free(cell);
    return 1;
}

int PacketQueue::copy_first(AVPacket* pkt) {
    // Dropped before locking, so pkt ends up holding nothing when -1 is returned for an empty
    // queue.
    av_packet_unref(pkt);
    std::lock_guard<std::mutex> guard(m_mutex);
    return copyCell(m_first, pkt);
}

int PacketQueue::copy_last(AVPacket* pkt) {
    av_packet_unref(pkt);
    std::lock_guard<std::mutex> guard(m_mutex);
    return copyCell(m_last, pkt);
}

int PacketQueue::copyCell(const Cell* cell, AVPacket* pkt) {
    if (cell == nullptr) {
        return -1;
    }
    // A reference of the caller's own: the queued packet may be freed by get() or flush()
    // while the caller still looks at the copy.
    return av_packet_ref(pkt, &cell->pkt) < 0 ? -1 : 0;
}

int PacketQueue::size() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_count;
}

int PacketQueue::byte_size() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_bytes;
}

bool PacketQueue::aborted() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_abort;
}

void PacketQueue::abort() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_abort = true;
    m_notEmpty.notify_all();
    m_notFull.notify_all();
}

void PacketQueue::flush() {
    std::lock_guard<std::mutex> guard(m_mutex);
    flushLocked();
    // Producers waiting for room may go on.
    m_notFull.notify_all();
}

void PacketQueue::flushLocked() {
    // next is saved first because the cell's memory is gone after av_free.
    for (Cell* cell = m_first; cell != nullptr;) {
        Cell* next = cell->next;
        av_packet_unref(&cell->pkt);
        av_free(cell);
        cell = next;
    }
    m_first = nullptr;
    m_last = nullptr;
    m_count = 0;
    m_bytes = 0;
}
