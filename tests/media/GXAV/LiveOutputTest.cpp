// The live output's own thread against servers that are not there or never answer, with the
// encoder's packets arriving meanwhile: it never holds its caller, tries again with back-off,
// and ends within its bound.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "GX_LiveOutput.h"
#include "GX_TcpProgress.h"
#include "TestServers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Events {
    std::mutex mutex;
    std::vector<std::pair<GX::GX_LiveEvent, int>> seen;
    void add(GX::GX_LiveEvent event, int value) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(event, value);
    }
    std::vector<std::pair<GX::GX_LiveEvent, int>> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
};

std::vector<const AVCodecParameters*> videoAndAudio(AVCodecParameters* video,
                                                    AVCodecParameters* audio) {
    video->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codec_id = AV_CODEC_ID_H264;
    video->width = 64;
    video->height = 64;
    audio->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codec_id = AV_CODEC_ID_AAC;
    audio->sample_rate = 48000;
    av_channel_layout_default(&audio->ch_layout, 2);
    return {video, audio};
}

// A server that is down from the start, beside a file: the output tries again (1 s, 2 s ...),
// put() never waits while it does, and finish() ends it promptly with the stream given up.
TEST(LiveOutput, AServerThatIsDownIsTriedAgainWithoutHoldingTheEncoder) {
    const int port = freeLoopbackPort();  // nothing listens there
    ASSERT_NE(port, 0);
    AVCodecParameters* video = avcodec_parameters_alloc();
    AVCodecParameters* audio = avcodec_parameters_alloc();
    Events events;
    {
        GX::GX_LiveOutput output(
            "rtmp://127.0.0.1:" + std::to_string(port) + "/live/key", videoAndAudio(video, audio),
            60, [&](GX::GX_LiveEvent e, int v) { events.add(e, v); }, nullptr);
        ASSERT_EQ(output.start(), 0);

        // The encoder's packets keep coming for 3.5 s; no put may wait for the network.
        std::vector<uint8_t> payload(4000, 0x42);
        AVPacket* pkt = av_packet_alloc();
        auto longest = Clock::duration::zero();
        const auto end = Clock::now() + 3500ms;
        for (int n = 0; Clock::now() < end; ++n) {
            av_new_packet(pkt, int(payload.size()));
            pkt->stream_index = n % 2;
            pkt->pts = pkt->dts = n;
            pkt->flags = AV_PKT_FLAG_KEY;
            const auto before = Clock::now();
            output.put(pkt, AVRational{1, 1000});
            longest = std::max(longest, Clock::now() - before);
            av_packet_unref(pkt);
            std::this_thread::sleep_for(5ms);
        }
        av_packet_free(&pkt);
        EXPECT_LT(longest, 200ms) << "put() waited for the network";

        const auto stopAt = Clock::now();
        output.finish();
        EXPECT_LT(Clock::now() - stopAt, 3s);
        EXPECT_TRUE(output.gaveUp());
        EXPECT_EQ(output.connections(), 0);
    }
    const auto seen = events.all();
    // Tries after 1 and 2 s, then the end came while the server was away.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(GX::GX_LiveEvent::Lost, 1));
    EXPECT_EQ(seen[1], std::make_pair(GX::GX_LiveEvent::Lost, 2));
    EXPECT_EQ(seen.back().first, GX::GX_LiveEvent::GaveUp);
    avcodec_parameters_free(&video);
    avcodec_parameters_free(&audio);
}

TEST(LiveOutput, BackOffDoublesUpToThirtySeconds) {
    const int expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
    for (int attempt = 0; attempt < 8; ++attempt)
        EXPECT_EQ(GX::GX_LiveOutput::backoffSeconds(attempt), expected[attempt]) << attempt;
}

TEST(LiveOutput, FirstFailuresAreToldApart) {
    using F = GX::GX_LiveStartFailure;
    EXPECT_EQ(GX::GX_LiveOutput::startFailure(AVERROR(ECONNREFUSED), false), F::Unreachable);
    EXPECT_EQ(GX::GX_LiveOutput::startFailure(AVERROR_EXIT, true), F::NoAnswer);
    EXPECT_EQ(GX::GX_LiveOutput::startFailure(AVERROR(ETIMEDOUT), false), F::NoAnswer);
    // nginx closes the connection on an unknown application: refused.
    EXPECT_EQ(GX::GX_LiveOutput::startFailure(AVERROR(EIO), false), F::Refused);
}

TEST(TcpProgress, ReadsThePortOfAnAddress) {
    EXPECT_EQ(GX::GX_TcpProgress::portOf("rtmp://127.0.0.1:19391/live/k"), 19391);
    EXPECT_EQ(GX::GX_TcpProgress::portOf("rtmp://host/live"), 1935);
    EXPECT_EQ(GX::GX_TcpProgress::portOf("rtmp://user:pw@host:1940"), 1940);
    EXPECT_EQ(GX::GX_TcpProgress::portOf("rtmp://[::1]/live"), 1935);
    EXPECT_EQ(GX::GX_TcpProgress::portOf("rtmp://[::1]:1941/live"), 1941);
    EXPECT_EQ(GX::GX_TcpProgress::portOf("no address"), 0);
}

}  // namespace
