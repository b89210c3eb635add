#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "GXPacketPool.h"

namespace {

using namespace std::chrono_literals;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The byte at position i of the test's audio stream.
unsigned char streamByte(long i) {
    return static_cast<unsigned char>((i * 7 + 3) % 251);
}

// Pools outlive every queue: the library's queues give their nodes back at process exit.
GXMemPool& sharedPool() {
    static GXMemPool* pool = new GXMemPool;
    return *pool;
}

// A private pool instance per test kind, so tests do not share a segment or a queue.
template <int Kind>
class PacketPoolTest {
public:
    using Pool = GXPacketPool<Kind, 12>;

    PacketPoolTest() {
        pool().gx_exit();  // empties whatever an earlier test left
        pool().queue()->gx_enter();
    }

    static Pool& pool() { return Pool::instance(); }

    // Queues a node holding the next len bytes of the stream, captured at captureNs.
    bool push(int len, bool block = true, int64_t captureNs = 0) {
        GXMemNode* node = sharedPool().gx_malloc(len > 0 ? len : 1);
        node->used = len;
        node->captureNs = captureNs;
        for (int i = 0; i < len; ++i) {
            node->data[i] = static_cast<char>(streamByte(m_written + i));
        }
        m_written += len;
        return pool().queue()->enqueue(node, block) == 0;
    }

    // The next len bytes of the stream, read back, match byte for byte.
    testing::AssertionResult readAndCheck(int len) {
        std::vector<unsigned char> dst(len);
        const int result = pool().readnBytes(dst.data(), len);
        if (result != 0) {
            return testing::AssertionFailure() << "readnBytes returned " << result;
        }
        for (int i = 0; i < len; ++i) {
            if (dst[i] != streamByte(m_read + i)) {
                return testing::AssertionFailure() << "byte " << m_read + i << " differs";
            }
        }
        m_read += len;
        return testing::AssertionSuccess();
    }

private:
    long m_written = 0;
    long m_read = 0;
};

TEST(GXPacketPool, LibraryQueuesExistAndAcceptNodesOnceLoaded) {
    EXPECT_EQ(GXAudioPacketPool::instance().queue()->memory_size(), 12);
    EXPECT_EQ(GXVideoPacketPool::instance().queue()->memory_size(), 5);
    GXMemNode* node = sharedPool().gx_malloc(100);
    ASSERT_EQ(GXVideoPacketPool::instance().queue()->enqueue(node, false), 0);
    void* out = nullptr;
    ASSERT_EQ(GXVideoPacketPool::instance().queue()->dequeue(&out, false), 0);
    EXPECT_EQ(out, node);
    sharedPool().gx_free(node);
}

TEST(GXPacketPool, RegroupsThousandByteBlocksIntoReadsOf4096) {
    PacketPoolTest<10> test;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(test.push(1000, false));
    }
    const size_t idleBefore = sharedPool().idleTotals().size();
    EXPECT_TRUE(test.readAndCheck(4096));
    // Five blocks taken, four given back, the fifth kept with 904 bytes unread.
    EXPECT_EQ(test.pool().queue()->fullValue(), 1);
    EXPECT_EQ(test.pool().segmentOffset(), 96);
    EXPECT_EQ(test.pool().segmentLeft(), 904);
    EXPECT_EQ(sharedPool().idleTotals().size(), idleBefore + 4);

    EXPECT_TRUE(test.readAndCheck(900));  // served from the segment alone
    EXPECT_EQ(test.pool().segmentLeft(), 4);
    EXPECT_TRUE(test.readAndCheck(4));  // empties the segment, which goes back
    EXPECT_EQ(test.pool().segmentLeft(), 0);
    EXPECT_EQ(sharedPool().idleTotals().size(), idleBefore + 5);
    EXPECT_TRUE(test.readAndCheck(1000));  // exactly the sixth block
    EXPECT_EQ(sharedPool().idleTotals().size(), idleBefore + 6);
}

TEST(GXPacketPool, DeliversTheByteStreamUnchangedForAnyBlockAndReadSize) {
    struct Case {
        int block;
        int read;
    };
    const Case cases[] = {{1000, 4096}, {4096, 4096}, {333, 100},
                          {8192, 4096}, {1, 7},       {4095, 8192}};
    for (const Case& c : cases) {
        PacketPoolTest<11> test;
        const long total = 64L * c.read;
        auto producer = std::async(std::launch::async, [&] {
            for (long sent = 0; sent < total; sent += c.block) {
                if (!test.push(c.block)) {
                    return false;
                }
            }
            return true;
        });
        for (long got = 0; got < total; got += c.read) {
            ASSERT_TRUE(test.readAndCheck(c.read)) << c.block << " / " << c.read;
        }
        EXPECT_TRUE(producer.get());
    }
}

TEST(GXPacketPool, SaysWhereTheFirstByteOfEachReadCameFrom) {
    PacketPoolTest<17> test;
    // Blocks of 1000 bytes captured at 1000, 2000, 3000 and 4000 ns, one unstamped.
    ASSERT_TRUE(test.push(1000, false, 1000));
    ASSERT_TRUE(test.push(1000, false, 2000));
    ASSERT_TRUE(test.push(0, false, 2500));  // empty: skipped, its time never shows
    ASSERT_TRUE(test.push(1000, false, 0));
    ASSERT_TRUE(test.push(1000, false, 4000));
    struct Read {
        int len;
        int64_t captureNs;
        int offset;
    };
    // From a fresh node, from the middle of the kept segment, from the segment's last bytes
    // running into the next node, from the unstamped node, from a node after a finished one.
    const Read reads[] = {{1500, 1000, 0}, {300, 2000, 500}, {250, 2000, 800},
                          {900, 0, 50},    {60, 0, 950},     {100, 4000, 10}};
    std::vector<unsigned char> dst(2000);
    for (const Read& r : reads) {
        GXReadStamp first{-1, -1};
        ASSERT_EQ(test.pool().readnBytes(dst.data(), r.len, &first), 0);
        EXPECT_EQ(first.captureNs, r.captureNs) << r.len;
        EXPECT_EQ(first.offset, r.offset) << r.len;
    }
}

TEST(GXPacketPool, SkipsEmptyNodesAndGivesThemBack) {
    PacketPoolTest<12> test;
    ASSERT_TRUE(test.push(0, false));
    ASSERT_TRUE(test.push(10, false));
    const size_t idleBefore = sharedPool().idleTotals().size();
    EXPECT_TRUE(test.readAndCheck(10));
    EXPECT_EQ(sharedPool().idleTotals().size(), idleBefore + 2);
}

TEST(GXPacketPool, RefusesReadsOfNoBytes) {
    PacketPoolTest<13> test;
    unsigned char byte = 0;
    EXPECT_EQ(test.pool().readnBytes(&byte, 0), 3);
    EXPECT_EQ(test.pool().readnBytes(&byte, -5), 3);
}

TEST(GXPacketPool, ExitWakesAWaitingReaderAndGivesEveryNodeBack) {
    PacketPoolTest<14> test;
    ASSERT_TRUE(test.push(1000, false));
    const size_t idleBefore = sharedPool().idleTotals().size();
    auto reader = std::async(std::launch::async, [&test] {
        std::vector<unsigned char> dst(4096);
        return test.pool().readnBytes(dst.data(), 4096);
    });
    EXPECT_EQ(reader.wait_for(100ms), std::future_status::timeout);
    test.pool().gx_exit();
    EXPECT_EQ(reader.get(), 2);
    EXPECT_EQ(sharedPool().idleTotals().size(), idleBefore + 1);
    unsigned char byte = 0;
    EXPECT_EQ(test.pool().readnBytes(&byte, 1), 2);
}

TEST(GXPacketPool, ExitReleasesQueuedNodesAndTheSegmentToTheirPool) {
    PacketPoolTest<15> test;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(test.push(1000, false));
    }
    const size_t idleBefore = sharedPool().idleTotals().size();
    ASSERT_TRUE(test.readAndCheck(500));  // the first node becomes the segment
    ASSERT_EQ(test.pool().segmentLeft(), 500);
    CaptureStderr();
    test.pool().gx_exit();
    const std::string log = GetCapturedStderr();
    EXPECT_EQ(log,
              "=--= releaseDatas(): [1]\n--------- release_data()\n"
              "=--= releaseDatas(): [2]\n--------- release_data()\n");
    EXPECT_EQ(test.pool().segmentLeft(), 0);
    EXPECT_EQ(sharedPool().idleTotals().size(), idleBefore + 3);
}

TEST(GXPacketPool, ClearGivesTheSegmentBack) {
    PacketPoolTest<16> test;
    ASSERT_TRUE(test.push(1000, false));
    const size_t idleBefore = sharedPool().idleTotals().size();
    ASSERT_TRUE(test.readAndCheck(10));
    EXPECT_EQ(sharedPool().idleTotals().size(), idleBefore);
    test.pool().clear();
    EXPECT_EQ(test.pool().segmentLeft(), 0);
    EXPECT_EQ(sharedPool().idleTotals().size(), idleBefore + 1);
}

}  // namespace
