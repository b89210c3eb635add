/*
 * Tests ts_queue, a C queue whose cells carry a void* value. enq_data and deq_data wrap values in
 * cells drawn from and returned to a recycle list; enq and deq move cells the caller took with
 * ts_queue_item_new. head, peek and tail show cells without removing them. A null queue or null
 * value is refused with -1, and values pass between concurrent producers and consumers without
 * loss or duplication.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "ts_queue.h"

namespace {

void* value(long n) {
    return reinterpret_cast<void*>(n);
}

class TsQueue : public testing::Test {
protected:
    void TearDown() override { ts_queue_destroy(q); }

    // Each test gets a fresh queue, destroyed in TearDown.
    ts_queue* q = ts_queue_create();
};

TEST_F(TsQueue, HandsValuesOutInArrivalOrderAcrossManyBlocks) {
    for (long i = 1; i <= 100; ++i) {
        ASSERT_EQ(ts_queue_enq_data(q, value(i)), 0);
    }
    EXPECT_EQ(ts_queue_count(q), 100);
    // head and peek both give the oldest cell without taking it; tail gives the newest.
    EXPECT_EQ(ts_queue_head(q)->data, value(1));
    EXPECT_EQ(ts_queue_peek(q)->data, value(1));
    EXPECT_EQ(ts_queue_tail(q)->data, value(100));
    for (long i = 1; i <= 100; ++i) {
        ASSERT_EQ(ts_queue_deq_data(q), value(i));
    }
    EXPECT_TRUE(ts_queue_is_empty(q));
    // An empty queue answers nullptr, which is why a null value cannot be stored.
    EXPECT_EQ(ts_queue_deq_data(q), nullptr);
    EXPECT_EQ(ts_queue_head(q), nullptr);
    EXPECT_EQ(ts_queue_tail(q), nullptr);
}

TEST_F(TsQueue, RejectsNullQueueAndNullValue) {
    EXPECT_EQ(ts_queue_enq_data(nullptr, value(1)), -1);
    EXPECT_EQ(ts_queue_enq_data(q, nullptr), -1);
    EXPECT_EQ(ts_queue_count(q), 0);
    EXPECT_EQ(ts_queue_deq_data(nullptr), nullptr);
}

TEST_F(TsQueue, RecyclesCellsInsteadOfTakingNewOnes) {
    ts_queue_item* first = ts_queue_item_new(q);
    ts_queue_item_free(q, first);
    // A freed cell is the one the next ts_queue_item_new hands out.
    EXPECT_EQ(ts_queue_item_new(q), first);
    ts_queue_item_free(q, first);

    ASSERT_EQ(ts_queue_enq_data(q, value(5)), 0);
    ts_queue_item* cell = ts_queue_head(q);
    ASSERT_EQ(ts_queue_deq_data(q), value(5));
    ASSERT_EQ(ts_queue_enq_data(q, value(6)), 0);
    // deq_data gave its cell back, so the next enq_data reuses the same cell.
    EXPECT_EQ(ts_queue_head(q), cell);
}

TEST_F(TsQueue, CellsOfOwnUseGoThroughEnqAndDeq) {
    ts_queue_item* item = ts_queue_item_new(q);
    item->data = value(42);
    EXPECT_EQ(ts_queue_enq(q, item), 0);
    EXPECT_EQ(ts_queue_enq(q, nullptr), -1);
    // deq returns the caller's own cell, which the caller then frees itself.
    EXPECT_EQ(ts_queue_deq(q), item);
    EXPECT_EQ(ts_queue_deq(q), nullptr);
    ts_queue_item_free(q, item);
}

TEST_F(TsQueue, DeliversEveryValueOnceBetweenConcurrentProducersAndConsumers) {
    constexpr long kPerProducer = 5000;
    std::vector<std::thread> threads;
    for (long p = 0; p < 2; ++p) {
        threads.emplace_back([this, p] {
            for (long i = 1; i <= kPerProducer; ++i) {
                // Producer p stores p × 5000 + 1 to p × 5000 + 5000, so all 10000 values are
                // distinct.
                ts_queue_enq_data(q, value(p * kPerProducer + i));
            }
        });
    }
    std::atomic<long> taken{0};
    std::vector<std::vector<long>> seen(2);
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([this, c, &taken, &seen] {
            // Consumers spin, yielding while empty, until the shared count reaches the total.
            while (taken.load() < 2 * kPerProducer) {
                if (void* v = ts_queue_deq_data(q)) {
                    // Each consumer writes only its own vector, so the vectors need no lock.
                    seen[c].push_back(reinterpret_cast<long>(v));
                    taken++;
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<long> all(seen[0].begin(), seen[0].end());
    all.insert(seen[1].begin(), seen[1].end());
    // 10000 distinct values and 10000 in all mean none was lost or delivered twice.
    EXPECT_EQ(all.size(), static_cast<size_t>(2 * kPerProducer));
    EXPECT_EQ(seen[0].size() + seen[1].size(), static_cast<size_t>(2 * kPerProducer));
    EXPECT_TRUE(ts_queue_is_empty(q));
}

}  // namespace
