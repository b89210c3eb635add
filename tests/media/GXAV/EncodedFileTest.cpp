/*
 * Records three seconds of a moving 320x240 BGRA picture, scaled to 160x120, together with a 44.1
 * kHz stereo sine through GX_AVEncoder, once as mp4 and once as flv. It then reads the file back
 * with libavformat. The checks cover H.264 baseline video and AAC audio, size, frame rate and
 * duration, and the title and comment taken from mediaInfo. They also require every stream's pts
 * to rise and the audio and video to start and end within one frame of each other. A
 * SignalRecorder receives the encoder's queue signals; every one must carry capacity 21 and a
 * queued count between 0 and 21.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EncoderTestSupport.h"
#include "GX_AVEncoder.h"
#include "SignalRecorder.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int kRate = 44100;
constexpr int kFps = 25;
constexpr int kSeconds = 3;

// What one stream of a file holds, read back with libavformat.
struct StreamLog {
    std::vector<int64_t> pts;
    // start begins at 1e9 so that the first packet's std::min replaces it; end begins at 0 for
    // std::max.
    double end = 0;  // seconds: last pts + duration
    double start = 1e9;
    bool increasing = true;
};

// Encodes kSeconds of a moving picture and a sine tone, paced on the audio clock as the
// encode loop does.
void record(const std::string& path, SignalRecorder* signals) {
    // The frames are 320x240 and the output is scaled to 160x120; testMovieInfo sets 44100 Hz
    // stereo audio and a gopSize of 21.
    GX_MovieInfo info = testMovieInfo(path, 320, 240, 160, 120);
    info.frameRate = kFps;
    info.mediaInfo = "title:Lesson 1;mark:second take";
    info.full_signal = &SignalRecorder::callback;
    info.full_param = signals;
    GX::GX_AVEncoder enc(static_cast<GX::GX_AVEnum>(info.has_audio_video));
    ASSERT_TRUE(enc.init(&info));
    ASSERT_TRUE(enc.start());
    const int totalSamples = kRate * kSeconds;
    int64_t samples = 0;
    int frame = 0;
    // Whichever clock is behind is fed. At 0 against 0 an audio block goes first; audio at
    // 1024/44100 ≈ 0.023 s is then ahead of video at 0, so a frame follows. Once one stream
    // reaches its total, only the other is fed.
    while (samples < totalSamples || frame < kFps * kSeconds) {
        const double audioTime = static_cast<double>(samples) / kRate;
        const double videoTime = static_cast<double>(enc.videoPts()) / kFps;
        if ((audioTime <= videoTime && samples < totalSamples) || frame >= kFps * kSeconds) {
            // 132300 samples are 129 blocks of 1024 (132096) followed by a final block of 204.
            const int n = std::min<int64_t>(1024, totalSamples - samples);
            const auto block = sineBlock(samples, n, kRate, 2);
            enc.writeAudioFrame(block.data(), static_cast<int>(block.size()));
            samples += n;
        } else {
            const auto pixels = movingPattern(320, 240, frame++);
            enc.writeVideoFrame(pixels.data(), static_cast<int>(pixels.size()));
        }
    }
    EXPECT_EQ(enc.videoPts(), kFps * kSeconds);
    // audioTaken counts bytes: 2 channels of 2-byte samples make 4 per sample, so 132300 × 4 =
    // 529200.
    EXPECT_EQ(enc.audioTaken(), static_cast<uint64_t>(totalSamples) * 4);
    enc.uninit();
}

class EncodedFile : public testing::TestWithParam<const char*> {};

TEST_P(EncodedFile, ReadsBackAsH264BaselineAndAacWithItsMetadata) {
    const std::string path = std::string("recording.") + GetParam();
    SignalRecorder signals;
    record(path, &signals);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(signals.count(-1, -1), 0);
    // Every packet was announced with the queue's capacity first.
    for (const auto& call : signals.calls()) {
        ASSERT_EQ(call.first, 21);
        ASSERT_GE(call.second, 0);
        ASSERT_LE(call.second, 21);
    }

    AVFormatContext* ctx = nullptr;
    ASSERT_EQ(avformat_open_input(&ctx, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(ctx, nullptr), 0);
    const int v = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ASSERT_GE(v, 0);
    ASSERT_GE(a, 0);
    const AVCodecParameters* vp = ctx->streams[v]->codecpar;
    const AVCodecParameters* ap = ctx->streams[a]->codecpar;
    EXPECT_EQ(vp->codec_id, AV_CODEC_ID_H264);
    // Either baseline profile passes: the file may report H.264 baseline as constrained baseline.
    EXPECT_TRUE(vp->profile == FF_PROFILE_H264_BASELINE ||
                vp->profile == FF_PROFILE_H264_CONSTRAINED_BASELINE)
        << vp->profile;
    EXPECT_EQ(vp->width, 160);
    EXPECT_EQ(vp->height, 120);
    EXPECT_NEAR(av_q2d(ctx->streams[v]->avg_frame_rate), kFps, 0.5);
    EXPECT_EQ(ap->codec_id, AV_CODEC_ID_AAC);
    EXPECT_EQ(ap->sample_rate, kRate);
    EXPECT_EQ(ap->ch_layout.nb_channels, 2);
    EXPECT_NEAR(ctx->duration / double(AV_TIME_BASE), kSeconds, 0.1);

    const AVDictionaryEntry* title = av_dict_get(ctx->metadata, "title", nullptr, 0);
    const AVDictionaryEntry* comment = av_dict_get(ctx->metadata, "comment", nullptr, 0);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(comment, nullptr);
    EXPECT_STREQ(title->value, "Lesson 1");
    EXPECT_STREQ(comment->value, "second take");

    std::map<int, StreamLog> logs;
    int videoPackets = 0;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        StreamLog& log = logs[pkt->stream_index];
        const AVRational tb = ctx->streams[pkt->stream_index]->time_base;
        // Any pts not greater than the one before clears increasing for that stream.
        if (!log.pts.empty() && pkt->pts <= log.pts.back()) {
            log.increasing = false;
        }
        log.pts.push_back(pkt->pts);
        // Times are converted to seconds with each stream's own time base, so audio and video can
        // be compared.
        log.start = std::min(log.start, pkt->pts * av_q2d(tb));
        log.end = std::max(log.end, (pkt->pts + pkt->duration) * av_q2d(tb));
        videoPackets += pkt->stream_index == v;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);

    // One video packet per frame: 25 × 3 = 75.
    EXPECT_EQ(videoPackets, kFps * kSeconds);
    EXPECT_TRUE(logs[v].increasing);
    EXPECT_TRUE(logs[a].increasing);
    // The tolerance is one frame period, 1/25 = 0.04 s.
    EXPECT_NEAR(logs[v].end, kSeconds, 1.0 / kFps);
    EXPECT_NEAR(logs[a].end, logs[v].end, 1.0 / kFps);
    EXPECT_NEAR(logs[a].start, logs[v].start, 1.0 / kFps);
}

// Each container runs the whole test once, writing recording.mp4 or recording.flv.
INSTANTIATE_TEST_SUITE_P(Containers, EncodedFile, testing::Values("mp4", "flv"));

}  // namespace
