#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MemBlock/GXMemPool.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A pool with idle nodes of the given lengths, freed in the given order.
class GXMemPoolWithIdle : public testing::Test {
protected:
    std::vector<GXMemNode*> makeIdle(const std::vector<int>& lengths) {
        std::vector<GXMemNode*> nodes;
        for (int len : lengths) {
            nodes.push_back(pool.gx_malloc(len));
        }
        // Taken all at once so each is a fresh node of exactly its own capacity.
        for (GXMemNode* node : nodes) {
            pool.gx_free(node);
        }
        return nodes;
    }

    GXMemPool pool;
};

TEST(GXMemPool, RefusesLengthsThatAreNotPositiveOrDoNotFitAnInt) {
    GXMemPool pool;
    for (int len : {0, -1, INT_MIN, INT_MAX, INT_MAX - 510}) {
        EXPECT_EQ(pool.gx_malloc(len), nullptr) << len;
    }
}

TEST(GXMemPool, EveryNodeStartsWithoutACaptureTime) {
    GXMemPool pool;
    GXMemNode* node = pool.gx_malloc(1000);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->captureNs, 0);
    node->captureNs = 123456789;
    pool.gx_free(node);
    // The recycled node must not pass its last capture's time off as the new content's.
    GXMemNode* again = pool.gx_malloc(900);
    ASSERT_EQ(again, node);
    EXPECT_EQ(again->captureNs, 0);
    pool.gx_free(again);
}

TEST(GXMemPool, RoundsCapacityUpToMultiplesOf512) {
    struct Case {
        int len;
        int total;
    };
    const Case cases[] = {{1, 512},    {511, 512},   {512, 512},
                          {513, 1024}, {4097, 4608}, {1920 * 1080 * 4, 1920 * 1080 * 4}};
    for (const Case& c : cases) {
        GXMemPool pool;
        GXMemNode* node = pool.gx_malloc(c.len);
        ASSERT_NE(node, nullptr) << c.len;
        EXPECT_EQ(node->used, c.len);
        EXPECT_EQ(node->total, c.total) << c.len;
        EXPECT_EQ(node->pool, &pool);
        std::memset(node->data, 0x5A, node->total);  // the whole capacity is writable
        pool.gx_free(node);
    }
}

TEST_F(GXMemPoolWithIdle, KeepsIdleNodesInAscendingOrderWithTotalAndAverage) {
    makeIdle({1024, 512, 2048, 1536});
    EXPECT_EQ(pool.idleTotals(), (std::vector<int>{512, 1024, 1536, 2048}));
    EXPECT_EQ(pool.freeTotal(), 5120u);
    EXPECT_EQ(pool.freeAverage(), 1280);
}

TEST_F(GXMemPoolWithIdle, RefusesADoubleFreeWithTheTextOfItsPlaceAndChangesNothing) {
    struct Case {
        int indexFreedAgain;  // into the lengths below
        const char* text;
    };
    const std::vector<int> lengths{1024, 512, 2048, 1536};
    const Case cases[] = {{2, "1.same node, can't double free enc\n"},
                          {1, "2.same node, can't double free enc\n"},
                          {0, "3.same node, can't double free enc\n"},
                          {3, "3.same node, can't double free enc\n"}};
    for (const Case& c : cases) {
        pool.gx_clear();
        std::vector<GXMemNode*> nodes = makeIdle(lengths);
        CaptureStderr();
        pool.gx_free(nodes[c.indexFreedAgain]);
        EXPECT_EQ(GetCapturedStderr(), c.text);
        EXPECT_EQ(pool.idleTotals(), (std::vector<int>{512, 1024, 1536, 2048}));
        EXPECT_EQ(pool.freeTotal(), 5120u);
        EXPECT_EQ(pool.freeAverage(), 1280);
    }
}

TEST_F(GXMemPoolWithIdle, RefusesADoubleFreeOfANodeHiddenAmongEqualTotals) {
    // Three frames of one size: only the last one is what the end case compares with, yet
    // handing the first one out twice would give two owners the same buffer.
    std::vector<GXMemNode*> frames = makeIdle({256, 4096, 4096, 4096});
    for (GXMemNode* node : {frames[1], frames[2], frames[0]}) {
        CaptureStderr();
        pool.gx_free(node);
        EXPECT_FALSE(GetCapturedStderr().empty());
    }
    EXPECT_EQ(pool.idleTotals(), (std::vector<int>{512, 4096, 4096, 4096}));
    std::set<GXMemNode*> handedOut;
    for (int i = 0; i < 4; ++i) {
        handedOut.insert(pool.gx_malloc(100));
    }
    EXPECT_EQ(handedOut.size(), 4u);
    EXPECT_TRUE(pool.idleTotals().empty());
    GXMemNode* fresh = pool.gx_malloc(100);
    EXPECT_EQ(handedOut.count(fresh), 0u);
    handedOut.insert(fresh);
    for (GXMemNode* node : handedOut) {
        pool.gx_free(node);
    }
}

TEST_F(GXMemPoolWithIdle, TakesTheLargestNodeWhenTheRequestExceedsTheAverage) {
    std::vector<GXMemNode*> nodes = makeIdle({512, 4096});
    ASSERT_EQ(pool.freeAverage(), 2304);
    GXMemNode* node = pool.gx_malloc(3000);
    EXPECT_EQ(node, nodes[1]);
    EXPECT_EQ(node->total, 4096);
    EXPECT_EQ(node->used, 3000);
    EXPECT_EQ(pool.idleTotals(), std::vector<int>{512});
    EXPECT_EQ(pool.freeTotal(), 512u);
    EXPECT_EQ(pool.freeAverage(), 512);
}

TEST_F(GXMemPoolWithIdle, TakesTheSmallestNodeOtherwiseAndGrowsItKeepingItsBytes) {
    std::vector<GXMemNode*> nodes = makeIdle({512, 4096});
    std::memset(nodes[0]->data, 0x3C, 512);
    GXMemNode* node = pool.gx_malloc(1000);
    EXPECT_EQ(node, nodes[0]);
    EXPECT_EQ(node->total, 1024);
    EXPECT_EQ(node->used, 1000);
    EXPECT_EQ(std::string(node->data, 512), std::string(512, '\x3C'));
    std::memset(node->data, 0x11, 1024);
    EXPECT_EQ(pool.idleTotals(), std::vector<int>{4096});
    pool.gx_free(node);
    EXPECT_EQ(pool.idleTotals(), (std::vector<int>{1024, 4096}));
}

TEST_F(GXMemPoolWithIdle, TakingTheLastIdleNodeZeroesTotalAndAverage) {
    makeIdle({1536});
    ASSERT_NE(pool.gx_malloc(10), nullptr);
    EXPECT_TRUE(pool.idleTotals().empty());
    EXPECT_EQ(pool.freeTotal(), 0u);
    EXPECT_EQ(pool.freeAverage(), 0);
}

TEST_F(GXMemPoolWithIdle, ClearEmptiesTheIdleList) {
    makeIdle({512, 1024, 8192});
    pool.gx_clear();
    EXPECT_TRUE(pool.idleTotals().empty());
    EXPECT_EQ(pool.freeTotal(), 0u);
    EXPECT_EQ(pool.freeAverage(), 0);
    GXMemNode* node = pool.gx_malloc(8000);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->total, 8192);  // fresh, rounded for this request
    pool.gx_free(node);
}

TEST_F(GXMemPoolWithIdle, ShowPrintsTheIdleListInOrder) {
    std::vector<GXMemNode*> nodes = makeIdle({1000, 100});
    CaptureStderr();
    pool.gx_show("idle");
    EXPECT_EQ(GetCapturedStderr(),
              "-------------- GXMemory show : idle ----------\n"
              "[0] --> used: 100, total: 512\n"
              "[1] --> used: 1000, total: 1024\n"
              "---------------------------------------\n\n");
}

TEST(GXMemPool, RecyclesFrameAndAudioBuffersInTheSteadyState) {
    // Frames and audio blocks come from pools of their own, as in the recording pipeline.
    GXMemPool video, audio;
    const int frame = 1920 * 1080 * 4;
    GXMemNode* firstFrame = video.gx_malloc(frame);
    GXMemNode* firstBlock = audio.gx_malloc(4096);
    char* frameData = firstFrame->data;
    char* blockData = firstBlock->data;
    video.gx_free(firstFrame);
    audio.gx_free(firstBlock);
    for (int i = 0; i < 100; ++i) {
        // Slightly different audio lengths share one 4096-byte capacity.
        GXMemNode* block = audio.gx_malloc(3900 + i);
        GXMemNode* picture = video.gx_malloc(frame);
        ASSERT_EQ(block, firstBlock);
        ASSERT_EQ(block->data, blockData);
        ASSERT_EQ(picture, firstFrame);
        ASSERT_EQ(picture->data, frameData);
        audio.gx_free(block);
        video.gx_free(picture);
    }
    EXPECT_EQ(audio.idleTotals(), std::vector<int>{4096});
    EXPECT_EQ(video.idleTotals(), std::vector<int>{frame});
}

TEST(GXMemPool, NeverHandsOneBufferToTwoThreads) {
    GXMemPool pool;
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, &clashes, t] {
            for (int i = 0; i < 2000; ++i) {
                GXMemNode* node = pool.gx_malloc(512 * (1 + (i + t) % 4));
                if (node == nullptr) {
                    clashes++;
                    continue;
                }
                std::memset(node->data, t, node->used);
                std::this_thread::yield();
                for (int b = 0; b < node->used; b += 97) {
                    if (node->data[b] != static_cast<char>(t)) {
                        clashes++;
                        break;
                    }
                }
                pool.gx_free(node);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(clashes.load(), 0);
    const std::vector<int> totals = pool.idleTotals();
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    EXPECT_LE(totals.size(), 4u);  // at most one node per thread was ever in use at once
}

}  // namespace
