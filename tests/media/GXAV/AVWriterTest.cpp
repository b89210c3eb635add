/*
 * Tests GX_AVWriter in three parts: the parsing of "key:value;" metadata text, the header metadata
 * it produces, and the scramble mask arithmetic. It also tests the background writer thread that
 * drains a bounded packet queue into a libavformat muxer. GatedOutput is a custom AVIO sink whose
 * write callback can pass, hold or refuse bytes under one mutex and condition variable, so a test
 * can freeze the writer thread inside a write and fill the queue behind it. TestOutput builds a
 * muxer context of data streams on that sink or on a file. Each writer test calls writeHeader,
 * start, writePacket, writeTailer and then stop, and checks the output text and the pairs sent to
 * the registered full signal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>

#include "GX_AVWriter.h"
#include "SignalRecorder.h"

extern "C" {
#include <libavutil/adler32.h>
}

namespace {

using namespace std::chrono_literals;
using GX::GX_AVWriter;

// An output whose writes can be held (as by a server that stops reading) or made to fail (as
// by a full disk), recording what gets through.
class GatedOutput {
public:
    // Pass appends the bytes. Stall blocks the write until the mode changes. Fail returns
    // m_failError and records nothing.
    enum class Mode { Pass, Stall, Fail };

    // The 4096-byte buffer belongs to the AVIO context, which is opened for writing with no read
    // or seek callback; opaque is this, so the static write callback reaches the instance.
    GatedOutput() {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        m_avio =
            avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &GatedOutput::write, nullptr);
    }
    // The buffer is freed through the context's own field, which is the pointer the context holds
    // at that moment, and then the context is freed.
    ~GatedOutput() {
        if (m_avio != nullptr) {
            av_freep(&m_avio->buffer);
            avio_context_free(&m_avio);
        }
    }

    AVIOContext* avio() const { return m_avio; }

    // notify_all wakes a write held in onWrite as well as the waiters; a held write then continues
    // under the new mode, so setting Fail makes it fail and setting Pass lets it through.
    void setMode(Mode mode, int failError = AVERROR(ENOSPC)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mode = mode;
        m_failError = failError;
        m_changed.notify_all();
    }
    // Waits until a write is being held.
    bool waitUntilStalled() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Bounded to 30 s, so a writer that never reaches the output fails the test instead of
        // hanging it; returns false on timeout.
        return m_changed.wait_for(lock, 30s, [this] { return m_stalled; });
    }
    // Waits until a write has been refused.
    bool waitUntilFailed() {
        // Becomes true once any write has returned an error, so the caller knows the writer thread
        // has already received it.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [this] { return m_failedWrites > 0; });
    }
    std::string written() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    int failedWrites() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failedWrites;
    }

private:
    static constexpr int kBufferSize = 4096;

    static int write(void* opaque, uint8_t* buf, int size) {
        return static_cast<GatedOutput*>(opaque)->onWrite(buf, size);
    }
    // m_stalled is true only while a write entered in Stall mode is held; waitUntilStalled is
    // woken when it is set. After release the current mode decides: returning size tells AVIO that
    // every byte was taken, while a negative error goes back through libavformat to the writer.
    int onWrite(const uint8_t* buf, int size) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stalled = m_mode == Mode::Stall;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_mode != Mode::Stall; });
        m_stalled = false;
        if (m_mode == Mode::Fail) {
            ++m_failedWrites;
            m_changed.notify_all();
            return m_failError;
        }
        m_written.append(reinterpret_cast<const char*>(buf), size);
        return size;
    }

    AVIOContext* m_avio = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Mode m_mode = Mode::Pass;
    int m_failError = AVERROR(ENOSPC);
    bool m_stalled = false;
    std::string m_written;
    int m_failedWrites = 0;
};

// An output context for a test muxer with data streams, writing through a GatedOutput or to a
// file.
struct TestOutput {
    // Each of the streams is a BIN_DATA data stream with a 1/1000 time base, so packet times are
    // milliseconds. A given avio is marked custom I/O so that it is not closed here; without one,
    // the path is opened for writing.
    TestOutput(const char* muxer, int streams, AVIOContext* avio, const char* path = nullptr) {
        avformat_alloc_output_context2(&ctx, nullptr, muxer, path);
        for (int i = 0; i < streams; ++i) {
            AVStream* st = avformat_new_stream(ctx, nullptr);
            st->codecpar->codec_type = AVMEDIA_TYPE_DATA;
            st->codecpar->codec_id = AV_CODEC_ID_BIN_DATA;
            st->time_base = AVRational{1, 1000};
        }
        if (avio != nullptr) {
            ctx->pb = avio;
            ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        } else {
            avio_open(&ctx->pb, path, AVIO_FLAG_WRITE);
        }
        ctx->flush_packets = 1;  // every packet reaches the output at once
    }
    ~TestOutput() {
        // Only a pb this object opened itself is closed; a GatedOutput's context is freed by its
        // owner.
        if (!(ctx->flags & AVFMT_FLAG_CUSTOM_IO)) {
            avio_closep(&ctx->pb);
        }
        avformat_free_context(ctx);
    }
    AVFormatContext* ctx = nullptr;
};

// A packet of n bytes of value fill at time ms on a stream.
GX::PacketPtr makePacket(int stream, int64_t ms, int n = 100, uint8_t fill = 0, int flags = 0) {
    // pts and dts are both the millisecond time, and duration 1 is one tick; flags carries
    // AV_PKT_FLAG_KEY when a test needs a key packet.
    GX::PacketPtr pkt(av_packet_alloc());
    av_new_packet(pkt.get(), n);
    std::memset(pkt->data, fill, n);
    pkt->stream_index = stream;
    pkt->pts = pkt->dts = ms;
    pkt->duration = 1;
    pkt->flags = flags;
    return pkt;
}

// rfind(prefix, 0) == 0 is a starts-with test. framecrc writes one line per packet, beginning with
// its stream index, so "0," counts the stream 0 packets written; header lines start with '#'.
int countLines(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        n += line.rfind(prefix, 0) == 0;
    }
    return n;
}

// Keys match case-sensitively ("Title:no" is ignored), and pieces without a colon or empty pieces
// are skipped. The text is split in place, so it must be writable, and title and mark point into
// it.
TEST(Metadata, SplitsPiecesInPlaceAndKeepsTheLastTitleAndMark) {
    struct Case {
        const char* text;
        const char* title;
        const char* mark;
    };
    const Case cases[] = {
        {"title:Lesson 1;mark:second take", "Lesson 1", "second take"},
        {"title:only", "only", nullptr},
        {"mark:only", nullptr, "only"},
        {"title:a;title:b;mark:x:y", "b", "x:y"},  // later pieces win; value keeps its ':'
        {"nocolon;other:1;;Title:no", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        char* title = nullptr;
        char* mark = nullptr;
        // splite_metaInfo prints what it finds, so stdout is captured and thrown away here.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(GX::splite_metaInfo(text.data(), &title, &mark));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(title ? std::string(title) : "<none>", c.title ? c.title : "<none>") << c.text;
        EXPECT_EQ(mark ? std::string(mark) : "<none>", c.mark ? c.mark : "<none>") << c.text;
    }
}

// Only recognised keys are printed: the piece "x" has no colon and gives no line.
TEST(Metadata, PrintsEveryKeyAndValue) {
    std::string text = "title:Lesson 1;x;mark:second take";
    char* title = nullptr;
    char* mark = nullptr;
    testing::internal::CaptureStdout();
    GX::splite_metaInfo(text.data(), &title, &mark);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "title ------ Lesson 1\nmark ------ second take\n");
}

// ffmetadata with no streams exposes the muxer's metadata dictionary: title goes to "title" and
// mark to "comment". A 600-byte mark is stored cut to 511 bytes, and that case is found by
// comparing pointers.
TEST(Metadata, HeaderCarriesTitleAndCommentOnlyWhenGiven) {
    struct Case {
        const char* meta;
        const char* title;
        const char* comment;
    };
    const std::string longMark = "mark:" + std::string(600, 'm');
    const Case cases[] = {
        {"title:Lesson 1;mark:second take", "Lesson 1", "second take"},
        {"title:Lesson 1", "Lesson 1", nullptr},
        {"mark:second take", nullptr, "second take"},
        {nullptr, nullptr, nullptr},
        {longMark.c_str(), nullptr, nullptr},  // comment checked below: cut to 511 bytes
    };
    for (const Case& c : cases) {
        GatedOutput out;
        TestOutput output("ffmetadata", 0, out.avio());
        // The last argument is the queue capacity, which the full signal reports as its first
        // value (21 here; 4 in the failure tests).
        GX_AVWriter writer(output.ctx, false, false, nullptr, 21);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(writer.writeHeader(c.meta));
        const std::string printed = testing::internal::GetCapturedStdout();
        AVDictionaryEntry* title = av_dict_get(output.ctx->metadata, "title", nullptr, 0);
        AVDictionaryEntry* comment = av_dict_get(output.ctx->metadata, "comment", nullptr, 0);
        EXPECT_EQ(title ? std::string(title->value) : "<none>", c.title ? c.title : "<none>");
        if (c.meta == longMark.c_str()) {
            ASSERT_NE(comment, nullptr);
            EXPECT_EQ(std::string(comment->value), std::string(511, 'm'));
        } else {
            EXPECT_EQ(comment ? std::string(comment->value) : "<none>",
                      c.comment ? c.comment : "<none>");
        }
        if (c.meta == nullptr) {
            EXPECT_EQ(printed, "");
            // Only what the muxer adds itself ("encoder").
            const AVDictionaryEntry* e = nullptr;
            // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this walks the whole
            // dictionary.
            while ((e = av_dict_get(output.ctx->metadata, "", e, AV_DICT_IGNORE_SUFFIX))) {
                EXPECT_STREQ(e->key, "encoder");
            }
        }
    }
}

// Keys with the same low byte give the same mask: 0 and 256 both give 1, 255 and 511 both give 2,
// and a null key gives 2. Using the form (b ^ m) + m from the test below with mask 1, 0x00 becomes
// 1 + 1 = 0x02 and 0xFF becomes 0xFE + 1 = 0xFF.
TEST(Scramble, MaskFollowsTheKeysLowByte) {
    struct Case {
        const char* keyText;
        int mask;
    };
    const Case cases[] = {{"254", 1}, {"255", 2}, {"7", 8},   {nullptr, 2},
                          {"0", 1},   {"511", 2}, {"256", 1}, {"253", 254}};
    for (const Case& c : cases) {
        EXPECT_EQ(GX_AVWriter::scrambleMask(GX_AVWriter::keyFromText(c.keyText)), c.mask)
            << (c.keyText ? c.keyText : "null");
    }
    uint8_t bytes[] = {0x00, 0xFF};
    GX_AVWriter::scramble(bytes, 2, GX_AVWriter::scrambleMask(254));
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0xFF);
    uint8_t zero[] = {0x00};
    GX_AVWriter::scramble(zero, 1, GX_AVWriter::scrambleMask(7));
    EXPECT_EQ(zero[0], 0x10);
}

// framecrc prints an Adler-32 of each packet's payload, so the output shows which packets were
// scrambled.
std::string adlerOf(uint8_t fill, int n) {
    // Computes the Adler-32 of n bytes of fill and formats it as framecrc prints it, "0x" followed
    // by eight hex digits.
    std::string data(n, static_cast<char>(fill));
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x",
                  static_cast<unsigned>(av_adler32_update(
                      0, reinterpret_cast<const uint8_t*>(data.data()), data.size())));
    return text;
}

TEST(Writer, ScramblesOnlyKeyPacketsOfTheAudioStream) {
    GatedOutput out;
    TestOutput output("framecrc", 2, out.avio());
    // The first flag is true and the key is "7", whose mask is 8. Of the three packets, only the
    // key packet on stream 1 is expected to change.
    GX_AVWriter writer(output.ctx, true, false, "7", 21);
    ASSERT_TRUE(writer.writeHeader(nullptr));
    ASSERT_EQ(writer.start(), 0);
    ASSERT_TRUE(writer.writePacket(makePacket(0, 0, 64, 0x00, AV_PKT_FLAG_KEY).get()));
    ASSERT_TRUE(writer.writePacket(makePacket(1, 0, 64, 0x00, AV_PKT_FLAG_KEY).get()));
    ASSERT_TRUE(writer.writePacket(makePacket(1, 10, 64, 0x01, 0).get()));
    ASSERT_TRUE(writer.writeTailer());
    writer.stop();
    const std::string text = out.written();
    // Stream 0 and the non-key audio packet pass unchanged; the key audio packet's zero bytes
    // become (0 ^ 8) + 8 = 0x10.
    EXPECT_NE(text.find("0,          0,          0,        1,       64, " + adlerOf(0x00, 64)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("1,          0,          0,        1,       64, " + adlerOf(0x10, 64)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("1,         10,         10,        1,       64, " + adlerOf(0x01, 64)),
              std::string::npos)
        << text;
}

// The writer thread is held inside the write of the first packet; the queue then fills.
TEST(Writer, FullQueueHoldsTheEncodeThreadAndReportsCapacityAndQueued) {
    GatedOutput out;
    TestOutput output("framecrc", 1, out.avio());
    SignalRecorder signals;
    GX_AVWriter writer(output.ctx, false, false, nullptr, 21);
    writer.registerFullSignal(&SignalRecorder::callback, &signals);
    ASSERT_TRUE(writer.writeHeader(nullptr));
    ASSERT_EQ(writer.start(), 0);

    // Stall is set before the first packet, so the thread takes packet 0 off the queue and is held
    // in its write. Packets 1 to 21 then fill the queue to its capacity of 21.
    out.setMode(GatedOutput::Mode::Stall);
    ASSERT_TRUE(writer.writePacket(makePacket(0, 0).get()));
    ASSERT_TRUE(out.waitUntilStalled());
    for (int i = 1; i <= 21; ++i) {
        ASSERT_TRUE(writer.writePacket(makePacket(0, i).get()));
    }
    EXPECT_EQ(writer.queued(), 21);

    // The 23rd packet has no room and must block, so it is sent from another thread.
    auto pending =
        std::async(std::launch::async, [&] { return writer.writePacket(makePacket(0, 22).get()); });
    // Each writePacket signals (capacity, queued before adding) once. Packet 0 sees 0; packet 1
    // also sees 0, because the thread has taken packet 0; packet 21 sees 20; the blocked packet 22
    // sees 21. That gives 23 calls.
    ASSERT_TRUE(signals.waitFor(21, 21));
    EXPECT_EQ(pending.wait_for(200ms), std::future_status::timeout);  // still waiting for room

    const auto calls = signals.calls();
    ASSERT_EQ(calls.size(), 23u);
    EXPECT_EQ(calls[0], std::make_pair(21, 0));
    for (int i = 1; i <= 22; ++i) {
        EXPECT_EQ(calls[i], std::make_pair(21, i - 1)) << i;
    }

    // Releasing the output drains the queue: the blocked call returns true, and all 23 packets,
    // numbered 0 to 22, reach the output.
    out.setMode(GatedOutput::Mode::Pass);
    EXPECT_TRUE(pending.get());
    ASSERT_TRUE(writer.writeTailer());
    writer.stop();
    EXPECT_EQ(countLines(out.written(), "0,"), 23);
    EXPECT_TRUE(writer.trailerWritten());
    EXPECT_EQ(signals.count(-1, -1), 0);
}

TEST(Writer, FailingOutputSignalsOnceAndLaterPacketsFailFast) {
    GatedOutput out;
    TestOutput output("framecrc", 1, out.avio());
    SignalRecorder signals;
    // Capacity is 4. In Fail mode every write returns the default error, AVERROR(ENOSPC).
    GX_AVWriter writer(output.ctx, false, false, nullptr, 4);
    writer.registerFullSignal(&SignalRecorder::callback, &signals);
    ASSERT_TRUE(writer.writeHeader(nullptr));
    ASSERT_EQ(writer.start(), 0);

    out.setMode(GatedOutput::Mode::Fail);
    // The result is ignored: the packet can be queued before the thread meets the failure.
    writer.writePacket(makePacket(0, 0).get());
    // The failure names its cause: the errno the output gave.
    ASSERT_TRUE(signals.waitFor(-1, ENOSPC));
    EXPECT_TRUE(writer.failed());

    // More packets than the capacity: none may block, each reports first, then fails.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_FALSE(writer.writePacket(makePacket(0, i).get())) << i;
    }
    writer.writeTailer();
    writer.stop();
    // A second stop is expected to return normally; the failure is still signalled only once.
    writer.stop();
    EXPECT_EQ(signals.count(-1, ENOSPC), 1);
    const auto calls = signals.calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::pair<int, int>& c) { return c.first == 4; }),
              11);
    EXPECT_FALSE(writer.trailerWritten());
}

// A write ended by the interrupt callback (a stop abandoning a server) is no failure to report.
TEST(Writer, InterruptedOutputEndsTheThreadWithoutReport) {
    GatedOutput out;
    TestOutput output("framecrc", 1, out.avio());
    SignalRecorder signals;
    GX_AVWriter writer(output.ctx, false, false, nullptr, 4);
    writer.registerFullSignal(&SignalRecorder::callback, &signals);
    ASSERT_TRUE(writer.writeHeader(nullptr));
    ASSERT_EQ(writer.start(), 0);
    // AVERROR_EXIT is the error given for the write. waitUntilFailed makes sure the thread has
    // received it before stop closes the queue.
    out.setMode(GatedOutput::Mode::Fail, AVERROR_EXIT);
    writer.writePacket(makePacket(0, 0).get());
    ASSERT_TRUE(out.waitUntilFailed());
    writer.stop();  // no end marker: closes the queue
    EXPECT_EQ(out.failedWrites(), 1);
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(signals.count(-1, -1), 0);
    EXPECT_FALSE(writer.writePacket(makePacket(0, 1).get()));
}

// A slow file target: stop() must let the thread write every queued packet and the trailer,
// however long the writes take.
TEST(Writer, StopOnAFileWaitsForEveryPacketAndTheTrailer) {
    GatedOutput out;
    TestOutput output("framecrc", 1, out.avio());
    SignalRecorder signals;
    GX_AVWriter writer(output.ctx, false, false, nullptr, 21);
    writer.registerFullSignal(&SignalRecorder::callback, &signals);
    ASSERT_TRUE(writer.writeHeader(nullptr));
    ASSERT_EQ(writer.start(), 0);

    out.setMode(GatedOutput::Mode::Stall);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(writer.writePacket(makePacket(0, i).get()));
    }
    ASSERT_TRUE(out.waitUntilStalled());
    ASSERT_TRUE(writer.writeTailer());
    // stop runs on its own thread: with the output held, it must still be waiting after 300 ms.
    // Setting Pass then lets all 10 packets and the trailer through.
    auto stopping = std::async(std::launch::async, [&] { writer.stop(); });
    // Longer than any short grace period a stop might give before discarding the queue.
    EXPECT_EQ(stopping.wait_for(300ms), std::future_status::timeout);
    out.setMode(GatedOutput::Mode::Pass);
    stopping.get();

    EXPECT_EQ(countLines(out.written(), "0,"), 10);
    EXPECT_TRUE(writer.trailerWritten());
    EXPECT_EQ(signals.count(-1, -1), 0);
}

// A network target that stops answering is abandoned after the bound, without a failure report.
TEST(Writer, StopAbandonsAStalledNetworkTargetAfterTheBound) {
    GatedOutput out;
    TestOutput output("framecrc", 1, out.avio());
    SignalRecorder signals;
    GX_AVWriter writer(output.ctx, false, false, nullptr, 21);
    writer.registerFullSignal(&SignalRecorder::callback, &signals);
    std::atomic<int> aborts{0};
    // The abort callback switches the output to Fail, which releases the held write with ENOSPC.
    // It is expected to run once, with no failure signal and no trailer.
    writer.setNetworkAbort(
        [&] {
            ++aborts;
            out.setMode(GatedOutput::Mode::Fail);  // what an interrupted socket write does
        },
        50);
    ASSERT_TRUE(writer.writeHeader(nullptr));
    ASSERT_EQ(writer.start(), 0);

    out.setMode(GatedOutput::Mode::Stall);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(writer.writePacket(makePacket(0, i).get()));
    }
    ASSERT_TRUE(out.waitUntilStalled());
    ASSERT_TRUE(writer.writeTailer());
    writer.stop();  // returns only because the abort released the write

    EXPECT_EQ(aborts.load(), 1);
    EXPECT_FALSE(writer.trailerWritten());
    EXPECT_EQ(signals.count(-1, -1), 0);
    EXPECT_FALSE(writer.writePacket(makePacket(0, 9).get()));
}

TEST(Writer, NetworkTargetThatAnswersKeepsItsTrailer) {
    GatedOutput out;
    TestOutput output("framecrc", 1, out.avio());
    GX_AVWriter writer(output.ctx, false, false, nullptr, 21);
    std::atomic<int> aborts{0};
    // The bound of 30000 is never reached because every write passes, so the abort is not called
    // and the trailer is written.
    writer.setNetworkAbort([&] { ++aborts; }, 30000);
    ASSERT_TRUE(writer.writeHeader(nullptr));
    ASSERT_EQ(writer.start(), 0);
    ASSERT_TRUE(writer.writePacket(makePacket(0, 0).get()));
    ASSERT_TRUE(writer.writeTailer());
    writer.stop();
    EXPECT_TRUE(writer.trailerWritten());
    EXPECT_EQ(aborts.load(), 0);
    EXPECT_EQ(countLines(out.written(), "0,"), 1);
}

TEST(Writer, TrailerIsWrittenToAFileOnStop) {
    // A file target: with no avio, TestOutput opens "packets.crc" itself, and the crc muxer writes
    // a single CRC line.
    TestOutput output("crc", 1, nullptr, "packets.crc");
    GX_AVWriter writer(output.ctx, false, false, nullptr, 21);
    ASSERT_TRUE(writer.writeHeader(nullptr));
    ASSERT_EQ(writer.start(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.writePacket(makePacket(0, i, 10, static_cast<uint8_t>(i)).get()));
    }
    ASSERT_TRUE(writer.writeTailer());
    writer.stop();
    // Pushes AVIO's buffered bytes to the file before it is read; pb stays open until TestOutput
    // is destroyed.
    avio_flush(output.ctx->pb);
    std::ifstream file("packets.crc");
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line.rfind("CRC=0x", 0), 0u) << line;  // the crc muxer writes only a trailer
    EXPECT_TRUE(writer.trailerWritten());
}

TEST(Writer, StopWithoutEndMarkerOrThreadReturnsAndFreesQueuedPackets) {
    GatedOutput out;
    TestOutput output("framecrc", 1, out.avio());
    {
        // A writer that was never started must accept stop twice. The two writers use the same
        // context one after the other.
        GX_AVWriter idle(output.ctx, false, false, nullptr, 21);
        idle.stop();  // never started
        idle.stop();
    }
    {
        // With a header but no start, no thread drains the queue, so both packets are still queued
        // when the writer is destroyed.
        GX_AVWriter writer(output.ctx, false, false, nullptr, 21);
        ASSERT_TRUE(writer.writeHeader(nullptr));
        // Packets queued but never written: the destructor frees them (AddressSanitizer's
        // leak check catches a miss).
        ASSERT_TRUE(writer.writePacket(makePacket(0, 0).get()));
        ASSERT_TRUE(writer.writePacket(makePacket(0, 1).get()));
    }
}

TEST(Writer, RefusesPacketsThatWouldReadAsTheEndMarker) {
    GatedOutput out;
    TestOutput output("framecrc", 1, out.avio());
    GX_AVWriter writer(output.ctx, false, false, nullptr, 21);
    // After unref the packet has no data, and with stream_index -1 it looks like the queue's end
    // marker; it must be refused without being queued.
    GX::PacketPtr bogus = makePacket(-1, 0);
    av_packet_unref(bogus.get());
    bogus->stream_index = -1;
    EXPECT_FALSE(writer.writePacket(bogus.get()));
    EXPECT_EQ(writer.queued(), 0);
}

}  // namespace
