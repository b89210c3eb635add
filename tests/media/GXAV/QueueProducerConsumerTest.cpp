/*
 * Tests for queue_producer_consumer, a fixed ring of void* slots sized by its constructor. It
 * refuses work until gx_enter; enqueue and dequeue return 0 on success, 1 when full, empty or
 * timed out, and 2 once exiting, when dequeue also nulls its output. gx_exit wakes blocked callers
 * and hands every stored item to a callback in slot order, logging each slot index to stderr.
 * emptyValue and fullValue report free and used slots. Items are integers cast to pointers and
 * recorded in a shared vector.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "queue_producer_consumer.h"

namespace {

using namespace std::chrono_literals;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Items are only compared, never dereferenced.
void* item(long n) {
    return reinterpret_cast<void*>(n);
}

// Collects what gx_exit()/releaseDatas() hand back.
std::mutex g_releasedLock;
std::vector<void*> g_released;
// Appends under a lock, so records from any thread do not race.
void recordRelease(void* released) {
    std::lock_guard<std::mutex> guard(g_releasedLock);
    g_released.push_back(released);
}

class WorkingQueue : public testing::Test {
protected:
    void SetUp() override {
        // The vector outlives each test and must start empty; gx_enter is needed, as before it
        // every call returns 2.
        g_released.clear();
        queue.gx_enter();
    }

    void fill() {
        // Stores items 1 to memory_size without blocking, leaving every slot used.
        for (int i = 1; i <= queue.memory_size(); ++i) {
            ASSERT_EQ(queue.enqueue(item(i), false), 0);
        }
    }

    queue_producer_consumer queue{3};
};

TEST(QueueProducerConsumer, StartsExitingUntilEntered) {
    queue_producer_consumer queue(3);
    void* out = item(99);
    // Before gx_enter both calls return 2, and dequeue writes nullptr over its output.
    EXPECT_EQ(queue.enqueue(item(1), true), 2);
    EXPECT_EQ(queue.dequeue(&out, true), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(queue.memory_size(), 3);
    EXPECT_EQ(queue.emptyValue(), 3);
    EXPECT_EQ(queue.fullValue(), 0);
}

TEST_F(WorkingQueue, NonBlockingCallsReportFullAndEmptyWithoutStoring) {
    fill();
    // The full queue answers 1 and does not store item 4: the next three dequeues give only 1, 2
    // and 3.
    EXPECT_EQ(queue.enqueue(item(4), false), 1);
    EXPECT_EQ(queue.emptyValue(), 0);
    EXPECT_EQ(queue.fullValue(), 3);
    void* out = nullptr;
    for (long expected = 1; expected <= 3; ++expected) {
        ASSERT_EQ(queue.dequeue(&out, false), 0);
        EXPECT_EQ(out, item(expected));
    }
    out = item(99);
    // Empty non-blocking dequeue returns 1 and also nulls the output.
    EXPECT_EQ(queue.dequeue(&out, false), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(queue.emptyValue(), 3);
}

TEST_F(WorkingQueue, KeepsOrderAcrossTheRingBoundaryBetweenTwoThreads) {
    // 20000 items through three slots wrap the ring thousands of times while producer and consumer
    // block in turn.
    constexpr long kItems = 20000;
    auto producer = std::async(std::launch::async, [this] {
        for (long i = 1; i <= kItems; ++i) {
            if (queue.enqueue(item(i), true) != 0) {
                return false;
            }
        }
        return true;
    });
    long mismatches = 0;
    for (long expected = 1; expected <= kItems; ++expected) {
        void* out = nullptr;
        ASSERT_EQ(queue.dequeue(&out, true), 0);
        mismatches += out != item(expected);
    }
    EXPECT_TRUE(producer.get());
    EXPECT_EQ(mismatches, 0);
}

TEST_F(WorkingQueue, BlockingEnqueueWaitsUntilTheConsumerTakesAnItem) {
    fill();
    // This producer must block because all three slots are taken.
    auto producer = std::async(std::launch::async, [this] { return queue.enqueue(item(4), true); });
    EXPECT_EQ(producer.wait_for(150ms), std::future_status::timeout);
    void* out = nullptr;
    ASSERT_EQ(queue.dequeue(&out, false), 0);
    EXPECT_EQ(out, item(1));
    // Once a slot is freed the blocked enqueue returns 0, and item 4 lands after 2 and 3.
    EXPECT_EQ(producer.get(), 0);
    for (long expected = 2; expected <= 4; ++expected) {
        ASSERT_EQ(queue.dequeue(&out, false), 0);
        EXPECT_EQ(out, item(expected));
    }
}

TEST_F(WorkingQueue, ExitWakesABlockedConsumer) {
    auto consumer = std::async(std::launch::async, [this] {
        void* out = item(99);
        const int result = queue.dequeue(&out, true);
        return result == 2 && out == nullptr;
    });
    EXPECT_EQ(consumer.wait_for(100ms), std::future_status::timeout);
    queue.gx_exit(recordRelease);
    EXPECT_TRUE(consumer.get());
}

TEST_F(WorkingQueue, BoundedDequeueTimesOutEmptyAndTakesWhatArrives) {
    void* out = item(99);
    // A bounded dequeue on an empty queue returns 1 and nulls the output.
    EXPECT_EQ(queue.dequeueWithin(&out, 20), 1);
    EXPECT_EQ(out, nullptr);
    auto consumer = std::async(std::launch::async, [this] {
        void* got = nullptr;
        const int result = queue.dequeueWithin(&got, 10000);
        return result == 0 ? got : item(-1);
    });
    EXPECT_EQ(consumer.wait_for(50ms), std::future_status::timeout);
    ASSERT_EQ(queue.enqueue(item(7), false), 0);
    EXPECT_EQ(consumer.get(), item(7));
    // The bounded take frees its slot, so every slot is free again.
    EXPECT_EQ(queue.emptyValue(), queue.memory_size());  // the slot is free again
}

TEST_F(WorkingQueue, ExitWakesABoundedDequeue) {
    auto consumer = std::async(std::launch::async, [this] {
        void* out = item(99);
        return queue.dequeueWithin(&out, 10000) == 2 && out == nullptr;
    });
    EXPECT_EQ(consumer.wait_for(100ms), std::future_status::timeout);
    queue.gx_exit(recordRelease);
    EXPECT_TRUE(consumer.get());
}

TEST_F(WorkingQueue, ExitWakesABlockedProducerAndReleasesEveryStoredItem) {
    fill();
    auto producer = std::async(std::launch::async, [this] { return queue.enqueue(item(4), true); });
    EXPECT_EQ(producer.wait_for(100ms), std::future_status::timeout);
    CaptureStderr();
    queue.gx_exit(recordRelease);
    const std::string log = GetCapturedStderr();
    // The producer woken by exit gets 2 and its item is not stored or released.
    EXPECT_EQ(producer.get(), 2);
    EXPECT_EQ(g_released, (std::vector<void*>{item(1), item(2), item(3)}));
    EXPECT_EQ(log,
              "=--= releaseDatas(): [0]\n=--= releaseDatas(): [1]\n=--= releaseDatas(): [2]\n");
    // After exit, enqueue keeps returning 2.
    EXPECT_EQ(queue.enqueue(item(5), false), 2);
}

// Trace: fill puts 1, 2, 3 in slots 0, 1, 2; two dequeues free slots 0 and 1; item 4 goes to slot
// 0. Releasing walks the slots from 0, giving 4 then 3 rather than arrival order.
TEST_F(WorkingQueue, ReleasesStoredItemsInSlotOrderAfterTheRingWrapped) {
    void* out = nullptr;
    fill();
    ASSERT_EQ(queue.dequeue(&out, false), 0);
    ASSERT_EQ(queue.dequeue(&out, false), 0);
    ASSERT_EQ(queue.enqueue(item(4), false), 0);  // slot 0
    queue.gx_exit(recordRelease);
    EXPECT_EQ(g_released, (std::vector<void*>{item(4), item(3)}));
}

TEST_F(WorkingQueue, EnterAfterExitGivesAnEmptyWorkingQueue) {
    fill();
    queue.gx_exit(recordRelease);
    queue.gx_enter();
    // Re-entering starts empty: items stored before exit were released, not kept.
    EXPECT_EQ(queue.emptyValue(), 3);
    EXPECT_EQ(queue.fullValue(), 0);
    void* out = nullptr;
    EXPECT_EQ(queue.dequeue(&out, false), 1);
    EXPECT_EQ(queue.enqueue(item(7), false), 0);
    ASSERT_EQ(queue.dequeue(&out, false), 0);
    EXPECT_EQ(out, item(7));
}

TEST_F(WorkingQueue, ExitOnAnExitingQueueReturnsAtOnceAndReleasesNothing) {
    fill();
    queue.gx_exit(recordRelease);
    g_released.clear();
    // The second exit finds the queue already exiting and calls the callback for nothing.
    queue.gx_exit(recordRelease);
    EXPECT_TRUE(g_released.empty());
}

TEST_F(WorkingQueue, ReleaseDatasWithoutCallbackKeepsTheItems) {
    fill();
    // With a null callback releaseDatas leaves every item stored.
    queue.releaseDatas(nullptr);
    void* out = nullptr;
    ASSERT_EQ(queue.dequeue(&out, false), 0);
    EXPECT_EQ(out, item(1));
}

}  // namespace
