/*
 * Exercises GX_AVEncoder through its public calls and accessors: muxer choice from the target,
 * codec options from the quality table, row alignment, the texts thrown during setup, interruption
 * of a connect to a server that accepts but never answers, the repeat and size counters of the
 * video path, audio piece cutting, and uninit. Most tests build a GX_MovieInfo with testMovieInfo,
 * construct the encoder with that info's stream flags, then call init, start, writes and uninit in
 * that order. Failures surface as thrown std::string texts, which thrownText turns into comparable
 * values.
 */
#include <cerrno>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "EncoderTestSupport.h"
#include "GX_AVEncoder.h"
#include "SignalRecorder.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

using namespace std::chrono_literals;
using GX::GX_AVEncoder;

// The info's has_audio_video field is passed to the constructor as the stream flag enum.
GX::GX_AVEnum flagsOf(const GX_MovieInfo& info) {
    return static_cast<GX::GX_AVEnum>(info.has_audio_video);
}

// Runs fn and returns the text it throws, or "<no throw>".
template <typename Fn>
std::string thrownText(Fn fn) {
    // Only std::string throws are caught; any other exception escapes and fails the test.
    try {
        fn();
    } catch (const std::string& text) {
        return text;
    }
    return "<no throw>";
}

struct GuessCase {
    const char* target;
    const char* muxer;
};

class FormatGuess : public testing::TestWithParam<GuessCase> {};

TEST_P(FormatGuess, FollowsTheTarget) {
    GX_MovieInfo info = testMovieInfo(GetParam().target);
    GX_AVEncoder enc(flagsOf(info));
    ASSERT_TRUE(enc.init(&info));
    const AVOutputFormat* fmt = enc.formatContext()->oformat;
    EXPECT_STREQ(fmt->name, GetParam().muxer);
    EXPECT_EQ(enc.isRtmp(), std::strncmp(GetParam().target, "rtmp://", 7) == 0);
    // Both encoders put their headers where the container wants them.
    const bool global = (fmt->flags & AVFMT_GLOBALHEADER) != 0;
    // The mp4 muxer always wants global headers, and flv does not fix the choice. Either way, both
    // codec flags must agree with the muxer's.
    if (std::string(GetParam().muxer) == "mp4") {
        EXPECT_TRUE(global);
    }
    EXPECT_EQ((enc.videoCodec()->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0, global);
    EXPECT_EQ((enc.audioCodec()->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0, global);
    // Output time base milliseconds; codec time bases frames and samples.
    EXPECT_EQ(enc.videoStream()->time_base.den, 1000);
    EXPECT_EQ(enc.audioStream()->time_base.den, 1000);
    EXPECT_EQ(enc.videoCodec()->time_base.den, 10);
    EXPECT_EQ(enc.audioCodec()->time_base.den, 44100);
    EXPECT_EQ(enc.videoStream()->id, 0);
    EXPECT_EQ(enc.audioStream()->id, 1);
}

// The second case shows the rtmp scheme decides flv even when the path ends in .mp4.
INSTANTIATE_TEST_SUITE_P(Targets, FormatGuess,
                         testing::Values(GuessCase{"rtmp://127.0.0.1/live/key", "flv"},
                                         GuessCase{"rtmp://127.0.0.1/live/name.mp4", "flv"},
                                         GuessCase{"out.mp4", "mp4"},
                                         GuessCase{"./out.flv", "flv"}));

TEST(Encoder, SetsRealTimeOptionsFromTheQualityTable) {
    const char* presets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                             "medium",    "slow",      "slower",   "veryslow", "placebo"};
    // Checks that the quality table is indexed by level and names the x264 presets from fastest to
    // slowest.
    for (int level = 0; level < GX::QL_Len; ++level) {
        EXPECT_EQ(GX::g_qm[level].level, level);
        EXPECT_STREQ(GX::g_qm[level].preset, presets[level]);
    }
    GX_MovieInfo info = testMovieInfo("out.mp4");
    // 4.9 indexes the table as 4, which is "fast".
    info.quality = 4.9;  // truncated: level 4
    GX_AVEncoder enc(flagsOf(info));
    ASSERT_TRUE(enc.init(&info));
    uint8_t* value = nullptr;
    // av_opt_get reads an encoder private option into a newly allocated string that must be
    // released with av_free.
    ASSERT_GE(av_opt_get(enc.videoCodec()->priv_data, "preset", 0, &value), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(value), "fast");
    av_free(value);
    ASSERT_GE(av_opt_get(enc.videoCodec()->priv_data, "tune", 0, &value), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(value), "zerolatency");
    av_free(value);
    ASSERT_GE(av_opt_get(enc.videoCodec()->priv_data, "profile", 0, &value), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(value), "baseline");
    av_free(value);
    // init fills audio_frame_size in the caller's info struct.
    EXPECT_EQ(info.audio_frame_size, 1024);  // written back at open
}

TEST(Encoder, AlignmentFollowsTheSourceWidth) {
    struct Case {
        int width;
        int alignment;
    };
    // Every case fits the largest power of two dividing the width, capped at 32: 1366 = 2 × 683
    // gives 2, 1040 = 16 × 65 gives 16, 1280 = 256 × 5 is capped to 32.
    for (const Case& c : {Case{1366, 2}, Case{1280, 32}, Case{1920, 32}, Case{1368, 8},
                          Case{1364, 4}, Case{1040, 16}}) {
        EXPECT_EQ(GX::GX_AVBase::bufferAlignment(c.width), c.alignment) << c.width;
        GX_MovieInfo info = testMovieInfo("out.flv", c.width, 32, 320, 32);
        GX_AVEncoder enc(flagsOf(info));
        ASSERT_TRUE(enc.init(&info)) << c.width;
        // Incoming rows are exactly width * 4 bytes apart.
        EXPECT_EQ(enc.srcFrame()->linesize[0], c.width * 4) << c.width;
    }
    GX_MovieInfo odd = testMovieInfo("out.flv", 1365, 32, 320, 32);
    GX_AVEncoder enc(flagsOf(odd));
    // 1365 is odd, so its alignment would be 1, and init throws this text.
    EXPECT_EQ(thrownText([&] { enc.init(&odd); }), "@ GX_AVBase::initTmpFrame(...): align error !");
    // uninit after a throwing init must release the partly built state.
    enc.uninit();  // what was built is released
}

TEST(Encoder, SetupFailuresThrowTheirTexts) {
    {
        GX_MovieInfo info = testMovieInfo("");
        GX_AVEncoder enc(flagsOf(info));
        EXPECT_EQ(thrownText([&] { enc.init(&info); }), "@ init(...)  filename is empty");
    }
    {
        // A target filling the whole field without its terminator is refused, not read past.
        GX_MovieInfo info = testMovieInfo("x");
        // Fills every byte, so the field holds no terminating zero.
        std::memset(info.save_path, 'a', sizeof(info.save_path));
        GX_AVEncoder enc(flagsOf(info));
        EXPECT_EQ(thrownText([&] { enc.init(&info); }), "@ init(...)  filename is too long");
        // The length check comes before any format context is created.
        EXPECT_EQ(enc.formatContext(), nullptr);
    }
    {
        GX_MovieInfo info = testMovieInfo("recording.unknownextension");
        GX_AVEncoder enc(flagsOf(info));
        // The extension names no muxer, so format guessing fails.
        EXPECT_EQ(thrownText([&] { enc.init(&info); }), "@ av_guess_format(...) is NULL");
    }
    {
        // A file is opened before the recording starts, and the text names the cause.
        GX_MovieInfo info = testMovieInfo("/nonexistent-dir/out.mp4");
        GX_AVEncoder enc(flagsOf(info));
        // The output file is opened inside init. The text adds a plain cause and the system's
        // errno message, and fileCause keeps ENOENT.
        EXPECT_EQ(thrownText([&] { enc.init(&info); }),
                  "@ avio_open  error : the folder does not exist (No such file or directory)");
        EXPECT_EQ(enc.fileCause(), ENOENT);
        enc.uninit();
    }
    {
        GX_AVEncoder enc(GX::GX_AV_VIDEO);
        // start without init has no output context and returns false instead of throwing.
        EXPECT_FALSE(enc.start());  // no output context
    }
}

// A TCP port that accepts connections (the kernel completes them) but never answers: an RTMP
// server that stopped responding.
class SilentServer {
public:
    // Listens on a kernel-chosen loopback port and never calls accept. With a backlog of 4, the
    // kernel completes the handshakes, and the peer then waits for data that never comes.
    SilentServer() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        listen(m_fd, 4);
        socklen_t len = sizeof(addr);
        // Reads back the port the kernel assigned to the port-0 bind.
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    // Closing the socket stops the listening, so later connects to the port are refused.
    ~SilentServer() { close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST(Encoder, InterruptEndsAConnectToASilentServerAndTheKeyStaysHidden) {
    SilentServer server;
    const std::string base = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live/";
    GX_MovieInfo info = testMovieInfo(base + "SECRETKEY");
    GX_AVEncoder enc(flagsOf(info));
    ASSERT_TRUE(enc.init(&info));
    // start blocks while connecting, so it runs on another thread and its thrown text comes back
    // through the future.
    auto connecting =
        std::async(std::launch::async, [&] { return thrownText([&] { enc.start(); }); });
    // Still blocked after 300 ms, which shows the connect does not end on its own.
    EXPECT_EQ(connecting.wait_for(300ms), std::future_status::timeout);  // the server is silent
    // Called from this thread while start blocks on the other, it makes the pending open fail.
    enc.interrupt();
    // The thrown text replaces the last path segment, the stream key, with ****.
    EXPECT_EQ(connecting.get(), "@ avio_open  error : " + base + "****");
    enc.uninit();

    // A bound set beforehand ends the connect by itself.
    GX_MovieInfo again = testMovieInfo(base + "OTHERKEY?auth=x");
    GX_AVEncoder bounded(flagsOf(again));
    ASSERT_TRUE(bounded.init(&again));
    // Sets a 200 ms limit before start, so no other thread is needed to end the connect.
    bounded.interruptAfter(200);
    // The key and the query are masked separately: "OTHERKEY" becomes **** and "?auth=x" becomes
    // ?****.
    EXPECT_EQ(thrownText([&] { bounded.start(); }), "@ avio_open  error : " + base + "****?****");
}

// Counts repeats and skips on the encoder's own counters.
TEST(Encoder, RepeatRequestsCopyTheFirstSecondAndSkipAfter) {
    GX_MovieInfo info = testMovieInfo("repeats.flv");
    info.frameRate = 10;
    GX_AVEncoder enc(flagsOf(info));
    ASSERT_TRUE(enc.init(&info));
    ASSERT_TRUE(enc.start());
    for (int call = 1; call <= 25; ++call) {
        // Null data with size 0 asks the encoder to repeat the previous frame. Calls 1 to 17 are
        // submitted, and from call 18 on they are only counted.
        enc.writeVideoFrame(nullptr, 0);
        EXPECT_EQ(enc.frameCount(), static_cast<uint64_t>(call));
        EXPECT_EQ(enc.videoFramesSubmitted(), static_cast<uint64_t>(std::min(call, 17))) << call;
        // The clock moves with every frame, encoded or skipped.
        EXPECT_EQ(enc.videoPts(), call);
    }
    // A real frame is always encoded, also past the first second.
    const auto frame = movingPattern(info.width, info.height, 1);
    enc.writeVideoFrame(frame.data(), static_cast<int>(frame.size()));
    // The pattern frame is the 18th submitted, and its pts is 26, one past the 25 repeat calls.
    EXPECT_EQ(enc.videoFramesSubmitted(), 18u);
    EXPECT_EQ(enc.videoPts(), 26);
    enc.uninit();
}

TEST(Encoder, WrongSizedFramesSignalAfterThirtyInARow) {
    GX_MovieInfo info = testMovieInfo("sizes.flv");
    SignalRecorder signals;
    // The encoder reports through this callback, and the recorder counts each (code, detail) pair;
    // the size signal is (-2, -2).
    info.full_signal = &SignalRecorder::callback;
    info.full_param = &signals;
    GX_AVEncoder enc(flagsOf(info));
    ASSERT_TRUE(enc.init(&info));
    ASSERT_TRUE(enc.start());
    const auto good = movingPattern(info.width, info.height, 0);
    // Four bytes short of a frame, which is one pixel at 4 bytes each.
    std::vector<unsigned char> wrong(good.size() - 4);

    // Captures stderr so the printed size messages can be counted below.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 30; ++i) {
        enc.writeVideoFrame(wrong.data(), static_cast<int>(wrong.size()));
    }
    // Thirty wrong frames in a row only count. The 31st and 32nd each send the signal once.
    EXPECT_EQ(enc.sizeChanged(), 30);
    EXPECT_EQ(signals.count(-2, -2), 0);
    enc.writeVideoFrame(wrong.data(), static_cast<int>(wrong.size()));
    EXPECT_EQ(signals.count(-2, -2), 1);
    enc.writeVideoFrame(wrong.data(), static_cast<int>(wrong.size()));
    EXPECT_EQ(signals.count(-2, -2), 2);
    // Dropped frames move no other counter.
    EXPECT_EQ(enc.frameCount(), 0u);
    EXPECT_EQ(enc.videoPts(), 0);

    // A correctly sized frame resets the run to 0.
    enc.writeVideoFrame(good.data(), static_cast<int>(good.size()));
    EXPECT_EQ(enc.sizeChanged(), 0);
    // A new run of 30 reaches the count again without signalling, so the total stays at 2.
    for (int i = 0; i < 30; ++i) {
        enc.writeVideoFrame(wrong.data(), static_cast<int>(wrong.size()));
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(signals.count(-2, -2), 2);
    size_t n = 0;
    for (size_t at = messages.find("------- enc: image size changed ...\n");
         at != std::string::npos;
         at = messages.find("------- enc: image size changed ...\n", at + 1)) {
        ++n;
    }
    // Every wrong frame prints one line: 32 in the first run plus 30 in the second gives 62.
    EXPECT_EQ(n, 62u);
    enc.uninit();
}

// Records the pieces audio is cut into, and encodes them.
class PieceRecordingEncoder : public GX_AVEncoder {
public:
    using GX_AVEncoder::GX_AVEncoder;
    // The byte length of each piece, in the order encodeAudioPiece received them.
    std::vector<int> pieces;

protected:
    // Records the length and then runs the base encoding, so the encoder's counters move as usual.
    void encodeAudioPiece(const unsigned char* data, int n) override {
        pieces.push_back(n);
        GX_AVEncoder::encodeAudioPiece(data, n);
    }
};

TEST(Encoder, AudioIsEncodedInPiecesOfOneThousandTwentyFourSamples) {
    GX_MovieInfo info = testMovieInfo("pieces.flv");
    PieceRecordingEncoder enc(flagsOf(info));
    ASSERT_TRUE(enc.init(&info));
    ASSERT_TRUE(enc.start());
    // 2500 stereo samples at 2 bytes per channel: 2500 × 2 × 2 = 10000 bytes.
    const auto audio = sineBlock(0, 2500, 44100, 2);  // 10000 bytes
    enc.writeAudioFrame(audio.data(), static_cast<int>(audio.size()));
    // 1024 samples × 4 bytes = 4096 per piece, so 10000 bytes = 4096 + 4096 + 1808.
    EXPECT_EQ(enc.pieces, (std::vector<int>{4096, 4096, 1808}));
    // Counts every byte taken, including the 1808-byte tail that was not a whole encoder frame.
    EXPECT_EQ(enc.audioTaken(), 10000u);
    // Whole encoder frames of 1024 samples went in: two of them (2048 of 2500 samples).
    EXPECT_EQ(enc.audioEncoded(), 2u * 1024 * 4);

    enc.pieces.clear();
    // The new 4096 bytes form a single piece of their own, and the taken count grows to 10000 +
    // 4096 = 14096.
    enc.writeAudioFrame(audio.data(), 4096);  // exactly one piece
    EXPECT_EQ(enc.pieces, (std::vector<int>{4096}));
    EXPECT_EQ(enc.audioTaken(), 14096u);
    enc.uninit();
}

TEST(Encoder, UninitTwiceAndAfterAFailedInitIsHarmless) {
    GX_MovieInfo info = testMovieInfo("twice.mp4");
    GX_AVEncoder enc(flagsOf(info));
    ASSERT_TRUE(enc.init(&info));
    ASSERT_TRUE(enc.start());
    const auto frame = movingPattern(info.width, info.height, 0);
    enc.writeVideoFrame(frame.data(), static_cast<int>(frame.size()));
    enc.uninit();
    // The first uninit clears both the format context and the writer.
    EXPECT_EQ(enc.formatContext(), nullptr);
    EXPECT_EQ(enc.writer(), nullptr);
    enc.uninit();
    // Calls after uninit are ignored.
    enc.writeVideoFrame(frame.data(), static_cast<int>(frame.size()));
    enc.writeAudioFrame(frame.data(), 4096);
    // After uninit, start returns false instead of reopening the output.
    EXPECT_FALSE(enc.start());

    // Constructed and never initialised: two uninit calls in a row must also go through.
    GX_AVEncoder never(GX::GX_AV_AUDIO);
    never.uninit();
    never.uninit();
}

}  // namespace
