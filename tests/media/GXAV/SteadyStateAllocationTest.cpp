// Replaces malloc and its siblings in this test program to count the heap allocations the pool
// and the node queue make once warmed up. Every library in the process calls these.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "GXPacketPool.h"
#include "MemBlock/GXMemPool.h"
#include "queue_producer_consumer.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void __libc_free(void* ptr);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void countOne() {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
    countOne();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    countOne();
    return __libc_calloc(count, size);
}
void* realloc(void* ptr, size_t size) {
    countOne();
    return __libc_realloc(ptr, size);
}
void free(void* ptr) {
    __libc_free(ptr);
}
}

namespace {

// Counts the allocations made while it lives.
class AllocationCounter {
public:
    AllocationCounter() {
        g_allocations = 0;
        g_counting = true;
    }
    ~AllocationCounter() { g_counting = false; }
    long count() const { return g_allocations.load(); }
};

constexpr int kFrame = 1920 * 1080 * 4;

// One recording tick: a frame and two audio blocks of varying length go through their queues
// to the consumer, which gives them back.
void tick(GXMemPool& video, GXMemPool& audio, queue_producer_consumer& frames,
          queue_producer_consumer& blocks, int i) {
    GXMemNode* frame = video.gx_malloc(kFrame - (i % 3) * 4);
    GXMemNode* block1 = audio.gx_malloc(3840 + i % 200);
    GXMemNode* block2 = audio.gx_malloc(4096 - i % 300);
    frame->data[0] = block1->data[0] = block2->data[0] = 1;
    frames.enqueue(frame, false);
    blocks.enqueue(block1, false);
    blocks.enqueue(block2, false);
    void* out = nullptr;
    frames.dequeue(&out, false);
    video.gx_free(static_cast<GXMemNode*>(out));
    while (blocks.dequeue(&out, false) == 0) {
        audio.gx_free(static_cast<GXMemNode*>(out));
    }
}

TEST(SteadyState, TheCounterSeesThePoolsOwnFirstAllocations) {
    GXMemPool pool;
    long made = 0;
    {
        AllocationCounter counter;
        pool.gx_free(pool.gx_malloc(kFrame));
        made = counter.count();
    }
    EXPECT_GE(made, 2);  // buffer and node; the counting would otherwise prove nothing
}

TEST(SteadyState, FramesAndAudioBlocksCirculateWithoutHeapAllocations) {
    GXMemPool video, audio;
    queue_producer_consumer frames(5), blocks(12);
    frames.gx_enter();
    blocks.gx_enter();
    for (int i = 0; i < 300; ++i) {
        tick(video, audio, frames, blocks, i);
    }
    long made = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 3000; ++i) {
            tick(video, audio, frames, blocks, i);
        }
        made = counter.count();
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(video.idleTotals().size(), 1u);
    EXPECT_EQ(audio.idleTotals().size(), 2u);
}

TEST(SteadyState, RegroupingAudioIntoFramesAllocatesNothing) {
    GXMemPool audio;
    auto& pool = GXPacketPool<20, 12>::instance();
    std::vector<unsigned char> frame(4096);
    long pending = 0;  // bytes queued and not yet read
    bool allStored = true;
    auto cycle = [&](int i) {
        for (int b = 0; b < 3; ++b) {
            GXMemNode* node = audio.gx_malloc(1000 + (i + b) % 500);
            pending += node->used;
            allStored = allStored && pool.queue()->enqueue(node, false) == 0;
        }
        for (; pending >= 4096; pending -= 4096) {
            allStored = allStored && pool.readnBytes(frame.data(), 4096) == 0;
        }
    };
    // Two whole periods of the length pattern, so the largest working set has been seen.
    for (int i = 0; i < 1000; ++i) {
        cycle(i);
    }
    long made = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 3000; ++i) {
            cycle(i);
        }
        made = counter.count();
    }
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(allStored);
    pool.gx_exit();
}

}  // namespace
