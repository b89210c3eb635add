#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "MemBlock/GXMemPool.h"
#include "queue_producer_consumer.h"

// Where the first byte of a readnBytes came from: that node's capture time (0 = unknown) and
// the byte's offset in the node.
struct GXReadStamp {
    std::int64_t captureNs = 0;
    int offset = 0;
};

// A bounded queue of pool nodes feeding one encode thread; capacity is the number of nodes queued
// before the producer blocks or drops. Its owner (a recording) makes it and frees it once both
// sides are done. A new queue accepts nodes at once.
// Thread contract: one producer thread enqueues through queue(); one consumer thread dequeues or
// calls readnBytes; gx_exit() and clear() are safe from any thread.
class GXPacketPool {
public:
    explicit GXPacketPool(int capacity) : m_queue(new queue_producer_consumer(capacity)) {
        m_queue->gx_enter();
    }
    ~GXPacketPool() {
        gx_exit();
        delete m_queue;
    }

    queue_producer_consumer* queue() { return m_queue; }

    // Fills dst with exactly len bytes taken from the queued nodes, keeping what is left of the
    // last node for the next call. 0 = done, 2 = the queue is exiting (dst may be partly
    // filled: *filled says how far), 3 = len <= 0. With first, also says where the first byte
    // came from.
    int readnBytes(unsigned char* dst, int len, GXReadStamp* first = nullptr,
                   int* filled = nullptr) {
        if (len <= 0) {
            return 3;
        }
        std::lock_guard<std::mutex> guard(m_segLock);
        if (first != nullptr) {
            *first = m_seg.node != nullptr ? GXReadStamp{m_seg.node->captureNs, m_seg.offset}
                                           : GXReadStamp{};
        }
        if (m_seg.node != nullptr && m_seg.left >= len) {
            std::memcpy(dst, m_seg.node->data + m_seg.offset, len);
            m_seg.offset += len;
            m_seg.left -= len;
            if (m_seg.left == 0) {
                dropSegmentLocked();
            }
            return 0;
        }
        int copied = 0;
        if (m_seg.node != nullptr) {
            std::memcpy(dst, m_seg.node->data + m_seg.offset, m_seg.left);
            copied = m_seg.left;
            dropSegmentLocked();
        }
        int needed = len - copied;
        while (needed > 0) {
            void* item = nullptr;
            if (m_queue->dequeue(&item, true) != 0) {
                if (filled != nullptr) {
                    *filled = len - needed;
                }
                return 2;
            }
            GXMemNode* node = static_cast<GXMemNode*>(item);
            if (node == nullptr) {
                continue;
            }
            if (node->used <= 0) {
                giveBack(node);
                continue;
            }
            if (first != nullptr && needed == len) {
                *first = GXReadStamp{node->captureNs, 0};
            }
            if (needed < node->used) {
                std::memcpy(dst + (len - needed), node->data, needed);
                m_seg.node = node;
                m_seg.offset = needed;
                m_seg.left = node->used - needed;
                return 0;
            }
            std::memcpy(dst + (len - needed), node->data, node->used);
            needed -= node->used;
            giveBack(node);
        }
        return 0;
    }

    // Gives the partly read node back to its pool. Waits for a running readnBytes, so on a
    // working queue call it from the consumer thread or after gx_exit().
    void clear() {
        std::lock_guard<std::mutex> guard(m_segLock);
        dropSegmentLocked();
    }

    // Empties the queue through release_data, wakes the consumer, drops the segment.
    void gx_exit() {
        m_queue->gx_exit(release_data);
        clear();
    }

    // Bytes still unread in the segment and bytes already taken from it; for diagnostics.
    int segmentLeft() {
        std::lock_guard<std::mutex> guard(m_segLock);
        return m_seg.node != nullptr ? m_seg.left : 0;
    }
    int segmentOffset() {
        std::lock_guard<std::mutex> guard(m_segLock);
        return m_seg.node != nullptr ? m_seg.offset : 0;
    }

    static void release_data(void* node) {
        std::fprintf(stderr, "--------- release_data()\n");
        giveBack(static_cast<GXMemNode*>(node));
    }

    GXPacketPool(const GXPacketPool&) = delete;
    GXPacketPool& operator=(const GXPacketPool&) = delete;

private:
    struct Segment {
        int left = 0;
        int offset = 0;
        GXMemNode* node = nullptr;
    };

    static void giveBack(GXMemNode* node) {
        if (node != nullptr && node->pool != nullptr) {
            node->pool->gx_free(node);
        }
    }

    void dropSegmentLocked() {
        giveBack(m_seg.node);
        m_seg = Segment{};
    }

    queue_producer_consumer* m_queue;
    std::mutex m_segLock;  // the consumer reads the segment while the stopping thread clears it
    Segment m_seg;
};

