#pragma once

#include <condition_variable>
#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
}

// A FIFO of compressed packets between the encoder and the writer thread, optionally bounded.
// Safe from any thread: every member is guarded by the mutex.
class PacketQueue {
public:
    // Counted per queued packet on top of its payload, the size of a cell.
    static constexpr int kCellBytes = 88;

    PacketQueue();
    ~PacketQueue();

    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Both take the packet's reference whatever the result: on return pkt is blank. A packet
    // without data (an end marker) is queued as it is. 0 = queued, -1 = no memory or aborted.
    int put(AVPacket* pkt);
    // Waits while max or more packets are queued.
    int put_block(AVPacket* pkt, int max);
    // Moves the first packet into pkt, which must hold no reference. 1 = packet, 0 = empty
    // (non-blocking only), -1 = aborted.
    int get(AVPacket* pkt, bool block);
    // Gives pkt (unreferenced first) a new reference to the first or last queued packet, which
    // stays queued. 0 = done, -1 = empty or no memory.
    int copy_first(AVPacket* pkt);
    int copy_last(AVPacket* pkt);

    int size();
    // Queued payload bytes plus kCellBytes per packet.
    int byte_size();
    bool aborted();
    void abort();
    // Frees every queued packet; the abort flag stays as it is.
    void flush();

private:
    struct Cell;

    int enqueue(AVPacket* pkt, int max);
    int copyCell(const Cell* cell, AVPacket* pkt);
    void flushLocked();

    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    Cell* m_first = nullptr;
    Cell* m_last = nullptr;
    int m_count = 0;
    int m_bytes = 0;
    bool m_abort = false;
};
