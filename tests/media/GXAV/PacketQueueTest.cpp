/*
 * Tests for PacketQueue, a queue of FFmpeg packets: put and put_block take over the caller's
 * reference, copying data that has no buffer, and put_block with a maximum waits while the queue
 * is full. get hands packets back in order and returns 1 for a packet, 0 when empty and not
 * blocking, and -1 once aborted. byte_size adds each payload plus a fixed 88 bytes per packet.
 * abort wakes every waiter; flush frees the stored packets and lets a blocked put in, without
 * aborting. copy_first and copy_last give the caller its own reference. The Packet helper owns one
 * AVPacket for the length of a scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

#include "PacketQueue.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace {

using namespace std::chrono_literals;

// A packet that owns its data and releases it on scope exit.
struct Packet {
    Packet() : pkt(av_packet_alloc()) {}
    // Builds a reference-counted packet whose buffer holds a copy of the payload bytes.
    explicit Packet(const std::string& payload) : Packet() {
        av_new_packet(pkt, static_cast<int>(payload.size()));
        std::memcpy(pkt->data, payload.data(), payload.size());
    }
    // av_packet_free also unreferences any buffer, so a packet the queue emptied frees only its
    // shell.
    ~Packet() { av_packet_free(&pkt); }
    std::string payload() const {
        // An empty string stands for a packet whose data is null, as after the queue took its
        // reference.
        return pkt->data ? std::string(reinterpret_cast<char*>(pkt->data), pkt->size) : "";
    }
    AVPacket* pkt;
};

TEST(PacketQueue, GivesPacketsBackInOrderAndCountsTheirBytes) {
    PacketQueue queue;
    Packet a("first packet"), b("second"), c(std::string(1000, 'x'));
    // put leaves the caller's packet empty, so each Packet here is only a shell after this call.
    ASSERT_EQ(queue.put(a.pkt), 0);
    // With a maximum of 21 and only one packet stored, put_block returns at once.
    ASSERT_EQ(queue.put_block(b.pkt, 21), 0);
    ASSERT_EQ(queue.put(c.pkt), 0);
    EXPECT_EQ(a.pkt->data, nullptr);  // the queue took the reference
    EXPECT_EQ(queue.size(), 3);
    // Worked: 12 + 6 + 1000 payload bytes plus 3 × 88 gives 1282.
    EXPECT_EQ(queue.byte_size(), 12 + 6 + 1000 + 3 * 88);

    Packet out;
    ASSERT_EQ(queue.get(out.pkt, false), 1);
    EXPECT_EQ(out.payload(), "first packet");
    // Taking the 12-byte packet leaves 6 + 1000 + 2 × 88 = 1182.
    EXPECT_EQ(queue.byte_size(), 6 + 1000 + 2 * 88);
    // The packet is unreferenced before the next get reuses it, so the earlier buffer is not
    // leaked.
    av_packet_unref(out.pkt);
    ASSERT_EQ(queue.get(out.pkt, true), 1);
    EXPECT_EQ(out.payload(), "second");
    av_packet_unref(out.pkt);
    ASSERT_EQ(queue.get(out.pkt, false), 1);
    EXPECT_EQ(out.payload(), std::string(1000, 'x'));
    av_packet_unref(out.pkt);
    // Non-blocking get on an empty queue returns 0 rather than -1.
    EXPECT_EQ(queue.get(out.pkt, false), 0);
    EXPECT_EQ(queue.size(), 0);
    EXPECT_EQ(queue.byte_size(), 0);
}

// The packet points at stack bytes and has no buffer, so put must copy them; wiping the array
// afterwards proves the queued bytes are a copy.
TEST(PacketQueue, CopiesBorrowedDataSoTheEncoderMayReuseItsBuffer) {
    PacketQueue queue;
    unsigned char borrowed[5] = {'h', 'e', 'l', 'l', 'o'};
    Packet in;
    in.pkt->data = borrowed;
    in.pkt->size = sizeof borrowed;
    ASSERT_EQ(queue.put(in.pkt), 0);
    std::memset(borrowed, 0, sizeof borrowed);
    Packet out;
    ASSERT_EQ(queue.get(out.pkt, false), 1);
    EXPECT_EQ(out.payload(), "hello");
}

// A packet with no data counts only its fixed 88 bytes and comes out still empty.
TEST(PacketQueue, QueuesAPacketWithoutDataAsItIs) {
    PacketQueue queue;
    Packet marker;
    ASSERT_EQ(queue.put(marker.pkt), 0);
    EXPECT_EQ(queue.byte_size(), 88);
    Packet out;
    ASSERT_EQ(queue.get(out.pkt, true), 1);
    EXPECT_EQ(out.pkt->data, nullptr);
    EXPECT_EQ(out.pkt->size, 0);
}

TEST(PacketQueue, BlockingGetWaitsForAPut) {
    PacketQueue queue;
    auto reader = std::async(std::launch::async, [&queue] {
        Packet out;
        return queue.get(out.pkt, true) == 1 ? out.payload() : std::string("failed");
    });
    // Still waiting after 100 ms shows the get blocks instead of returning 0.
    EXPECT_EQ(reader.wait_for(100ms), std::future_status::timeout);
    Packet in("late");
    ASSERT_EQ(queue.put(in.pkt), 0);
    EXPECT_EQ(reader.get(), "late");
}

// Each test starts with kMax packets stored, so the next put_block with kMax must wait.
class FullPacketQueue : public testing::Test {
protected:
    static constexpr int kMax = 21;

    void SetUp() override {
        for (int i = 0; i < kMax; ++i) {
            Packet p("gop");
            ASSERT_EQ(queue.put_block(p.pkt, kMax), 0);
        }
    }

    // Starts a put_block of a packet whose buffer the test also holds, to watch its release.
    std::future<int> putOneMore() {
        // The test keeps one reference of its own; the buffer's reference count then shows whether
        // the queue still holds the packet or released it.
        extra = av_buffer_alloc(64);
        return std::async(std::launch::async, [this] {
            Packet p;
            // The packet gets a second reference, which put_block either stores or drops.
            p.pkt->buf = av_buffer_ref(extra);
            p.pkt->data = extra->data;
            p.pkt->size = 64;
            return queue.put_block(p.pkt, kMax);
        });
    }

    void TearDown() override { av_buffer_unref(&extra); }

    PacketQueue queue;
    AVBufferRef* extra = nullptr;
};

TEST_F(FullPacketQueue, BlocksThePutBeyondMaxUntilAGet) {
    auto producer = putOneMore();
    EXPECT_EQ(producer.wait_for(150ms), std::future_status::timeout);
    EXPECT_EQ(queue.size(), kMax);
    Packet out;
    ASSERT_EQ(queue.get(out.pkt, false), 1);
    // One packet taken and one let in leaves the size at kMax.
    EXPECT_EQ(producer.get(), 0);
    EXPECT_EQ(queue.size(), kMax);
    EXPECT_EQ(av_buffer_get_ref_count(extra), 2);  // held by the test and by the queue
}

TEST_F(FullPacketQueue, AbortReleasesTheBlockedPutAndFreesItsPacket) {
    auto producer = putOneMore();
    EXPECT_EQ(producer.wait_for(100ms), std::future_status::timeout);
    // abort ends the waiting put_block with -1, drops its packet and leaves the kMax stored
    // packets in place.
    queue.abort();
    EXPECT_EQ(producer.get(), -1);
    EXPECT_EQ(av_buffer_get_ref_count(extra), 1);  // only the test's own reference is left
    EXPECT_EQ(queue.size(), kMax);
}

TEST_F(FullPacketQueue, FlushFreesEveryPacketAndLetsABlockedPutIn) {
    auto producer = putOneMore();
    EXPECT_EQ(producer.wait_for(100ms), std::future_status::timeout);
    // flush empties the queue and the waiting put gets in, giving size 1 and 64 + 88 = 152 bytes;
    // flush does not set the aborted state.
    queue.flush();
    EXPECT_EQ(producer.get(), 0);
    EXPECT_EQ(queue.size(), 1);
    EXPECT_EQ(queue.byte_size(), 64 + 88);
    queue.flush();
    EXPECT_EQ(queue.size(), 0);
    EXPECT_EQ(queue.byte_size(), 0);
    EXPECT_EQ(av_buffer_get_ref_count(extra), 1);
    EXPECT_FALSE(queue.aborted());
}

TEST(PacketQueue, AnAbortedQueueRefusesEveryGetAndPut) {
    PacketQueue queue;
    Packet in("kept");
    ASSERT_EQ(queue.put(in.pkt), 0);
    queue.abort();
    Packet out;
    // Once aborted, get returns -1 whether or not it would block, even with a packet still stored.
    EXPECT_EQ(queue.get(out.pkt, false), -1);
    EXPECT_EQ(queue.get(out.pkt, true), -1);
    Packet more("refused");
    EXPECT_EQ(queue.put_block(more.pkt, 5), -1);
    // flush still empties an aborted queue and leaves it aborted.
    queue.flush();
    EXPECT_EQ(queue.size(), 0);
    EXPECT_TRUE(queue.aborted());
}

TEST(PacketQueue, AbortWakesABlockedGet) {
    PacketQueue queue;
    auto reader = std::async(std::launch::async, [&queue] {
        Packet out;
        return queue.get(out.pkt, true);
    });
    EXPECT_EQ(reader.wait_for(100ms), std::future_status::timeout);
    queue.abort();
    EXPECT_EQ(reader.get(), -1);
}

TEST(PacketQueue, CopiesOfFirstAndLastAreOwnReferencesThatOutliveTheQueuedPacket) {
    PacketQueue queue;
    Packet out;
    // Copying from an empty queue fails with -1.
    EXPECT_EQ(queue.copy_first(out.pkt), -1);
    EXPECT_EQ(queue.copy_last(out.pkt), -1);
    Packet a("head"), b("middle"), c("tail");
    for (Packet* p : {&a, &b, &c}) {
        ASSERT_EQ(queue.put(p->pkt), 0);
    }
    Packet first, last;
    ASSERT_EQ(queue.copy_first(first.pkt), 0);
    ASSERT_EQ(queue.copy_last(last.pkt), 0);
    // A second copy into the same packet leaves the count at 2, so the earlier reference in the
    // target is dropped first.
    ASSERT_EQ(queue.copy_last(last.pkt), 0);  // a second copy into the same packet
    EXPECT_EQ(first.payload(), "head");
    EXPECT_EQ(last.payload(), "tail");
    EXPECT_EQ(queue.size(), 3);
    EXPECT_EQ(av_buffer_get_ref_count(last.pkt->buf), 2);
    // After flush the copies still hold their data, now as the only references.
    queue.flush();
    EXPECT_EQ(first.payload(), "head");
    EXPECT_EQ(last.payload(), "tail");
    EXPECT_EQ(av_buffer_get_ref_count(last.pkt->buf), 1);
}

}  // namespace
