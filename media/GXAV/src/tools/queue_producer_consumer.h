#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class CSignalSemaphore;

// A bounded ring of void* slots between one producer thread and one consumer thread; the two
// semaphores order their accesses to the slots and indexes. gx_exit() may come from a third
// thread. A new queue is exiting until gx_enter().
class queue_producer_consumer {
public:
    using Release = void (*)(void*);

    explicit queue_producer_consumer(int capacity);
    virtual ~queue_producer_consumer();

    queue_producer_consumer(const queue_producer_consumer&) = delete;
    queue_producer_consumer& operator=(const queue_producer_consumer&) = delete;

    void init(int capacity);

    // 0 = stored, 1 = full (non-blocking only), 2 = exiting.
    int enqueue(void* item, bool block);
    // 0 = *item holds the next item, 1 = empty (non-blocking only), 2 = exiting.
    int dequeue(void** item, bool block);
    // As a blocking dequeue that waits at most ms milliseconds: 1 = still empty then.
    int dequeueWithin(void** item, long ms);

    void gx_enter();
    // Refuses further work, wakes one blocked producer and one blocked consumer, waits 100 ms for
    // them to leave, then hands every stored item to release and empties the ring.
    void gx_exit(Release release);
    // Hands every stored item to release (nothing happens when release is null).
    void releaseDatas(Release release);
    void reset();

    int emptyValue();
    int fullValue();
    int memory_size() const;

private:
    // After a unit of the full-slot semaphore was taken: the item of the read slot, or 2 when
    // the queue began exiting meanwhile.
    int takeFilledSlot(void** item);

    // Counts the producer and consumer calls in progress, so gx_exit() resets the ring only
    // after they have left.
    class InFlight {
    public:
        explicit InFlight(queue_producer_consumer& queue);
        ~InFlight();

    private:
        queue_producer_consumer& m_queue;
    };

    std::mutex m_inFlightLock;
    std::condition_variable m_noneInFlight;
    int m_inFlight = 0;  // guarded by m_inFlightLock

    std::atomic<bool> m_exit{true};
    std::unique_ptr<CSignalSemaphore> m_emptySlots;
    std::unique_ptr<CSignalSemaphore> m_fullSlots;
    // Atomic because gx_exit() reads the slots and resets the indexes from another thread.
    std::unique_ptr<std::atomic<void*>[]> m_items;
    int m_capacity = 0;
    std::atomic<int> m_writeIndex{0};
    std::atomic<int> m_readIndex{0};
};
