/*
 * Runs a bounded ring of void* slots ordered by two counting semaphores. m_emptySlots starts at
 * the capacity and m_fullSlots at zero: a producer takes an empty unit, stores at m_writeIndex and
 * posts a full unit, and a consumer does the reverse at m_readIndex. Each transfer call holds an
 * InFlight guard for its whole run. That lets gx_exit() set the exit flag, post wake-up units,
 * wait for those calls to leave, and only then release stored items and re-initialise the
 * semaphores and indexes. gx_enter() must come first, since m_exit starts true.
 */
#include "queue_producer_consumer.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "CSignalSemaphore.h"

namespace {

// Pause in gx_exit() between posting wake-up units and waiting for in-flight calls.
constexpr auto kExitGrace = std::chrono::milliseconds(100);

}  // namespace

queue_producer_consumer::queue_producer_consumer(int capacity) {
    init(capacity);
}

queue_producer_consumer::~queue_producer_consumer() = default;

void queue_producer_consumer::init(int capacity) {
    // A capacity of zero or below becomes 1, so the ring always has a slot to wrap over.
    m_capacity = capacity > 0 ? capacity : 1;
    m_writeIndex = 0;
    m_readIndex = 0;
    m_items = std::make_unique<std::atomic<void*>[]>(m_capacity);
    for (int i = 0; i < m_capacity; ++i) {
        m_items[i].store(nullptr, std::memory_order_relaxed);
    }
    m_emptySlots = std::make_unique<CSignalSemaphore>(m_capacity);
    m_fullSlots = std::make_unique<CSignalSemaphore>(0);
}

int queue_producer_consumer::enqueue(void* item, bool block) {
    // Counted from entry, so gx_exit() cannot reset the ring while this call is between its checks
    // and the slot write.
    const InFlight inFlight(*this);
    if (m_exit) {
        return 2;
    }
    if (block) {
        m_emptySlots->wait();
    } else if (m_emptySlots->tryWait() != 0) {
        return 1;
    }
    // Checked again because the unit that woke this producer may be one that gx_exit() posted. The
    // unit taken here is not returned; reset() re-initialises the count anyway.
    if (m_exit) {
        return 2;
    }
    const int index = m_writeIndex.load(std::memory_order_relaxed);
    m_items[index].store(item, std::memory_order_release);
    // Wraps without a modulo: with capacity 4, index 3 moves on to 0.
    m_writeIndex.store(index + 1 == m_capacity ? 0 : index + 1, std::memory_order_relaxed);
    m_fullSlots->signal();
    return 0;
}

int queue_producer_consumer::dequeue(void** item, bool block) {
    const InFlight inFlight(*this);
    *item = nullptr;
    if (m_exit) {
        return 2;
    }
    if (block) {
        m_fullSlots->wait();
    } else if (m_fullSlots->tryWait() != 0) {
        return 1;
    }
    return takeFilledSlot(item);
}

int queue_producer_consumer::dequeueWithin(void** item, long ms) {
    const InFlight inFlight(*this);
    *item = nullptr;
    if (m_exit) {
        return 2;
    }
    // A timeout and an exit wake-up both make this non-zero, so the flag decides which code is
    // reported.
    if (m_fullSlots->waitTimeout(ms) != 0) {
        return m_exit ? 2 : 1;
    }
    return takeFilledSlot(item);
}

int queue_producer_consumer::takeFilledSlot(void** item) {
    if (m_exit) {
        return 2;
    }
    // The slot is swapped with null so releaseDatas() later finds only items no consumer has
    // taken.
    const int index = m_readIndex.load(std::memory_order_relaxed);
    *item = m_items[index].exchange(nullptr, std::memory_order_acq_rel);
    m_readIndex.store(index + 1 == m_capacity ? 0 : index + 1, std::memory_order_relaxed);
    m_emptySlots->signal();
    return 0;
}

void queue_producer_consumer::gx_enter() {
    m_exit = false;
}

void queue_producer_consumer::gx_exit(Release release) {
    // Only the first caller after gx_enter() performs the shutdown; later calls return at once.
    if (m_exit.exchange(true)) {
        return;
    }
    // One unit each, enough to wake a single blocked consumer and a single blocked producer.
    m_fullSlots->signal();
    m_emptySlots->signal();
    std::this_thread::sleep_for(kExitGrace);
    // A caller that passed the exit test just before the flag was set may still be on its way
    // to the semaphore; re-initialising the semaphores under it would leave its unit taken from
    // the fresh count and lose a slot for every later run. The wake-up units posted above let it
    // leave at once.
    {
        std::unique_lock<std::mutex> lock(m_inFlightLock);
        m_noneInFlight.wait(lock, [this] { return m_inFlight == 0; });
    }
    // Reached only after every in-flight call has left, so no producer can store into a slot while
    // it is being released.
    releaseDatas(release);
    reset();
}

queue_producer_consumer::InFlight::InFlight(queue_producer_consumer& queue) : m_queue(queue) {
    std::lock_guard<std::mutex> lock(m_queue.m_inFlightLock);
    ++m_queue.m_inFlight;
}

queue_producer_consumer::InFlight::~InFlight() {
    std::lock_guard<std::mutex> lock(m_queue.m_inFlightLock);
    // Notifies only when the count reaches zero, the condition gx_exit() waits for.
    if (--m_queue.m_inFlight == 0) {
        m_queue.m_noneInFlight.notify_all();
    }
}

void queue_producer_consumer::releaseDatas(Release release) {
    if (release == nullptr) {
        return;
    }
    // Scans every slot rather than the span between the indexes, because taken slots already hold
    // null.
    for (int i = 0; i < m_capacity; ++i) {
        void* item = m_items[i].exchange(nullptr, std::memory_order_acq_rel);
        if (item != nullptr) {
            std::fprintf(stderr, "=--= releaseDatas(): [%d]\n", i);
            release(item);
        }
    }
}

void queue_producer_consumer::reset() {
    // Restarts the counts at capacity empty units and zero full units, matching the emptied slots.
    m_emptySlots->init(m_capacity);
    m_fullSlots->init(0);
    m_writeIndex = 0;
    m_readIndex = 0;
}

int queue_producer_consumer::emptyValue() {
    return m_emptySlots->value();
}

int queue_producer_consumer::fullValue() {
    return m_fullSlots->value();
}

// The slot count after the clamp in init(), not a byte size.
int queue_producer_consumer::memory_size() const {
    return m_capacity;
}
