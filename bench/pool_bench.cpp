// Measures what the media path gains from recycling buffers and from the semaphore ring.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "MemBlock/GXMemPool.h"
#include "queue_producer_consumer.h"

namespace {

constexpr int kFrameBytes = 1920 * 1080 * 4;
constexpr int kAudioBytes = 4096;
constexpr int kPage = 4096;
constexpr int kRingCapacity = 12;
constexpr long kItemsPerRound = 100000;

// Writes one byte per page, as a producer filling the buffer would, so fresh pages fault in.
void touchPages(char* data, int len) {
    for (int i = 0; i < len; i += kPage) {
        data[i] = static_cast<char>(i);
    }
    benchmark::DoNotOptimize(data);
}

void BM_PoolFrame(benchmark::State& state) {
    GXMemPool pool;
    for (auto _ : state) {
        GXMemNode* node = pool.gx_malloc(kFrameBytes);
        touchPages(node->data, node->used);
        pool.gx_free(node);
    }
}

void BM_MallocFrame(benchmark::State& state) {
    for (auto _ : state) {
        char* data = static_cast<char*>(std::malloc(kFrameBytes));
        touchPages(data, kFrameBytes);
        std::free(data);
    }
}

void BM_PoolAudio(benchmark::State& state) {
    GXMemPool pool;
    for (auto _ : state) {
        GXMemNode* node = pool.gx_malloc(kAudioBytes);
        std::memset(node->data, 1, node->used);
        benchmark::DoNotOptimize(node->data);
        pool.gx_free(node);
    }
}

void BM_MallocAudio(benchmark::State& state) {
    for (auto _ : state) {
        char* data = static_cast<char*>(std::malloc(kAudioBytes));
        std::memset(data, 1, kAudioBytes);
        benchmark::DoNotOptimize(data);
        std::free(data);
    }
}

// glibc raises its mmap threshold after the first large free, after which 8 MB blocks come from
// the heap. Fixing the threshold keeps every frame on the mmap path, as on a fresh process or
// with several frame sizes in flight. Registered last: the setting is process-wide.
void BM_MallocFrameMmapPath(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    malloc_trim(0);  // hands back the heap top the earlier runs left, which would serve 8 MB
    for (auto _ : state) {
        char* data = static_cast<char*>(std::malloc(kFrameBytes));
        touchPages(data, kFrameBytes);
        std::free(data);
    }
}

// The peer: a bounded queue on one mutex and two conditions.
class MutexConditionQueue {
public:
    explicit MutexConditionQueue(size_t capacity) : m_items(capacity) {}

    void push(void* item) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notFull.wait(lock, [this] { return m_count < m_items.size(); });
        m_items[(m_head + m_count) % m_items.size()] = item;
        ++m_count;
        m_notEmpty.notify_one();
    }

    void* pop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return m_count > 0; });
        void* item = m_items[m_head];
        m_head = (m_head + 1) % m_items.size();
        --m_count;
        m_notFull.notify_one();
        return item;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::vector<void*> m_items;
    size_t m_head = 0;
    size_t m_count = 0;
};

void BM_RingHandOff(benchmark::State& state) {
    queue_producer_consumer queue(kRingCapacity);
    queue.gx_enter();
    for (auto _ : state) {
        std::thread producer([&queue] {
            for (long i = 1; i <= kItemsPerRound; ++i) {
                queue.enqueue(reinterpret_cast<void*>(i), true);
            }
        });
        void* item = nullptr;
        for (long i = 0; i < kItemsPerRound; ++i) {
            queue.dequeue(&item, true);
        }
        benchmark::DoNotOptimize(item);
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kItemsPerRound);
}

void BM_MutexConditionHandOff(benchmark::State& state) {
    MutexConditionQueue queue(kRingCapacity);
    for (auto _ : state) {
        std::thread producer([&queue] {
            for (long i = 1; i <= kItemsPerRound; ++i) {
                queue.push(reinterpret_cast<void*>(i));
            }
        });
        void* item = nullptr;
        for (long i = 0; i < kItemsPerRound; ++i) {
            item = queue.pop();
        }
        benchmark::DoNotOptimize(item);
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kItemsPerRound);
}

BENCHMARK(BM_PoolFrame);
BENCHMARK(BM_MallocFrame);
BENCHMARK(BM_PoolAudio);
BENCHMARK(BM_MallocAudio);
BENCHMARK(BM_RingHandOff)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutexConditionHandOff)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MallocFrameMmapPath);

}  // namespace

BENCHMARK_MAIN();
