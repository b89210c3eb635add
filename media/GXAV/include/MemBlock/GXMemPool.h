#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <mutex>
#include <vector>

class GXMemPool;

// A pool buffer. Ownership passes with every hand-off; the last holder gives the node back to
// node->pool.
struct GXMemNode {
    char* data;       // malloc'ed buffer
    int used;         // payload bytes, set by gx_malloc to the requested length
    int total;        // capacity of data, always a multiple of 512
    GXMemPool* pool;  // the pool the node must go back to
    // When the content was captured, on gx_monotonic_ns()'s clock: the grab of a video frame,
    // the first sample of an audio block. 0 = unknown (gx_malloc clears it); consumers then
    // fall back to counting.
    std::int64_t captureNs;
};

// CLOCK_MONOTONIC in nanoseconds: the one clock every stage stamps its captures with.
inline std::int64_t gx_monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Recycles buffers by capacity so that the media path stops allocating once warmed up.
// Safe from any thread: every operation takes the pool's lock.
class GXMemPool {
public:
    GXMemPool();
    virtual ~GXMemPool();

    GXMemPool(const GXMemPool&) = delete;
    GXMemPool& operator=(const GXMemPool&) = delete;

    // A node with used == len and total >= len; null when len <= 0 or memory runs out.
    GXMemNode* gx_malloc(int len);
    // Gives a node of this pool back; null is ignored, a node already idle is refused.
    void gx_free(GXMemNode* node);
    // Frees every idle node and its buffer.
    void gx_clear();
    // Prints the idle list to stderr.
    void gx_show(const char* title);

    // Snapshots of the idle list, for diagnostics and tests.
    std::vector<int> idleTotals() const;
    std::uint64_t freeTotal() const;
    int freeAverage() const;

private:
    using FreeList = std::list<GXMemNode*>;

    void unlinkLocked(FreeList::iterator where);
    void insertLocked(FreeList::iterator before, GXMemNode* node);
    bool runOfEqualTotalsHolds(FreeList::iterator from, bool forward, GXMemNode* node);
    void updateAverageLocked();

    mutable std::mutex m_lock;
    FreeList m_free;        // idle nodes in ascending order of total
    FreeList m_spareCells;  // list cells kept for reuse, so gx_free does not allocate
    std::uint64_t m_freeTotal = 0;
    int m_freeAverage = 0;
};
