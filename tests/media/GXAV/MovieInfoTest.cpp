#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "GX_MovieInfo.h"

namespace {

void noSignal(int, int, void*) {}

// Runs fn with standard output captured, returns what it printed.
template <typename Fn>
std::string captureStdout(Fn fn) {
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(MovieInfo, FreshRecordHoldsTheDefaults) {
    const GX_MovieInfo info;
    EXPECT_EQ(info.FrameFormat, 1);
    EXPECT_EQ(info.FrameRotate, 0);
    EXPECT_EQ(info.frameRate, 7);
    EXPECT_EQ(info.video_bitrate, 800);
    EXPECT_EQ(info.pix_x, 0);
    EXPECT_EQ(info.pix_y, 0);
    EXPECT_EQ(info.width, 352);
    EXPECT_EQ(info.height, 288);
    EXPECT_EQ(info.scale_width, 352);
    EXPECT_EQ(info.scale_height, 288);
    EXPECT_EQ(info.gopSize, 21);
    EXPECT_EQ(info.maxBframe, 2);
    EXPECT_EQ(info.quality, 3.0);
    EXPECT_FALSE(info.grabCursor);
    EXPECT_TRUE(info.autoJumpFrame);
    EXPECT_EQ(info.videoFrom, 0);
    EXPECT_EQ(info.processId, -1);
    EXPECT_EQ(info.waterTextX, 0);
    EXPECT_EQ(info.waterTextY, 0);
    EXPECT_EQ(info.waterText, 0);
    EXPECT_EQ(info.waterImageX, 0);
    EXPECT_EQ(info.waterImageY, 0);
    EXPECT_EQ(info.waterImage, 0);
    EXPECT_EQ(info.SampleFormat, SF_S16);
    EXPECT_EQ(info.audio_samplerate, 8000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.audio_bitrate, 192);
    EXPECT_EQ(info.audioFrom, 0);
    EXPECT_EQ(info.audio_frame_size, 1024);
    EXPECT_EQ(info.has_audio_video, 3);
    EXPECT_EQ(sizeof(info.save_path), 128u);
    for (char c : info.save_path) {
        ASSERT_EQ(c, '\0');
    }
    EXPECT_EQ(info.format_short_name, nullptr);
    EXPECT_EQ(info.format_mime_type, nullptr);
    EXPECT_EQ(info.full_signal, nullptr);
    EXPECT_EQ(info.full_param, nullptr);
    EXPECT_FALSE(info.isEncyptAudio);
    EXPECT_FALSE(info.isEncyptVideo);
    EXPECT_EQ(info.mediaInfo, nullptr);
    EXPECT_EQ(info.encyptKey, nullptr);
    EXPECT_EQ(info.sampleSz(), 16);
}

TEST(MovieInfo, DebugPrintsEveryMemberInOrderWithPointersAsIntegers) {
    GX_MovieInfo info;
    int param = 0;
    info.width = 1366;
    info.quality = 4.5;
    info.waterImage = 77;
    info.waterImageX = 5;
    info.waterImageY = 6;
    info.waterText = 88;
    info.waterTextX = 7;
    info.waterTextY = 8;
    info.full_signal = &noSignal;
    info.full_param = &param;
    info.format_short_name = "mp4";
    info.mediaInfo = "title:Lesson 1";
    info.encyptKey = "31337";
    ASSERT_TRUE(info.setSavePath("/home/user/Videos/out.mp4"));

    const std::string out = captureStdout([&] { info.debug(); });

    const std::string expected =
        "--------- GXMovieInfo ---------\n"
        "FrameFormat: 1\nFrameRotate: 0\nframeRate: 7\nvideo_bitrate: 800 [kb]\n"
        "pix_x: 0\npix_y: 0\nwidth: 1366\nheight: 288\nscale_width: 352\nscale_height: 288\n"
        "gopSize: 21\nmaxBframe: 2\nquality: 4.500000\ngrabCursor: 0\nautoJumpFrame: 1\n"
        "videoFrom: 0\nprocessId: -1\nSampleFormat: 0\nsampleSz(): 16\n"
        "audio_samplerate: 8000\nchannels: 2\naudio_bitrate: 192 [kb]\naudio from: 0\n"
        "audio_frame_size: 1024\nhas_audio_video: 3\n"
        "save_path[128]: /home/user/Videos/out.mp4\n"
        "format_short_name: mp4\nformat_mime_type: (null)\n"
        "full_signal: " +
        std::to_string(reinterpret_cast<intptr_t>(&noSignal)) + "\n" +
        "full_param: " + std::to_string(reinterpret_cast<intptr_t>(&param)) + "\n" +
        "Water Image: [ img: 77;  x: 5, y: 6]\n"
        "Water Text : [ img: 88;  x: 7, y: 8]\n"
        "isEncyptAudio: 0\nisEncyptVideo: 0\nmediaInfo: title:Lesson 1\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.find("31337"), std::string::npos);
}

TEST(MovieInfo, DebugMasksTheStreamKeyOfAnRtmpTarget) {
    GX_MovieInfo info;
    ASSERT_TRUE(info.setSavePath("rtmp://live.example.com/app/sk_live_S3CRET"));
    const std::string out = captureStdout([&] { info.debug(); });
    EXPECT_NE(out.find("save_path[128]: rtmp://live.example.com/app/****\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("S3CRET"), std::string::npos);
}

struct MaskCase {
    const char* target;
    const char* shown;
};

class MaskedTarget : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskedTarget, HidesKeysAndKeepsTheRest) {
    EXPECT_EQ(GX::maskedTarget(GetParam().target), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MaskedTarget,
    testing::Values(MaskCase{"rtmp://host/app/key", "rtmp://host/app/****"},
                    MaskCase{"rtmp://host:1935/live/inst/key", "rtmp://host:1935/live/****"},
                    MaskCase{"rtmp://host/app?key=abc", "rtmp://host/****?****"},
                    // An address without an application path, the key appended to it.
                    MaskCase{"rtmp://127.0.0.1:1935/sk_S3CRET", "rtmp://127.0.0.1:1935/****"},
                    MaskCase{"rtmp://host/app/key?auth=abc", "rtmp://host/app/****?****"},
                    MaskCase{"rtmp://user:pw@host/app/k", "rtmp://user:****@host/app/****"},
                    MaskCase{"rtmp://host/app", "rtmp://host/****"},
                    MaskCase{"rtmp://host:1935", "rtmp://host:1935"},
                    MaskCase{"/home/u/a:b/out.mp4", "/home/u/a:b/out.mp4"},
                    MaskCase{"out.flv", "out.flv"}, MaskCase{"", ""}));

TEST(MaskedTarget, ReadsNoFurtherThanTheField) {
    char field[8];
    std::memset(field, 'a', sizeof(field));  // no terminator
    EXPECT_EQ(GX::maskedTarget(field, sizeof(field)), std::string(8, 'a'));
    EXPECT_EQ(GX::maskedTarget(nullptr), "");
}

TEST(MovieInfo, SavePathTakesAtMost127BytesAndRefusesLongerTargets) {
    GX_MovieInfo info;
    const std::string fits(127, 'p');
    ASSERT_TRUE(info.setSavePath(fits.c_str()));
    EXPECT_EQ(std::string(info.save_path), fits);
    EXPECT_TRUE(info.savePathTerminated());

    const std::string tooLong(128, 'q');
    EXPECT_FALSE(info.setSavePath(tooLong.c_str()));
    EXPECT_EQ(info.save_path[0], '\0');  // refused, not cut to another name
    EXPECT_FALSE(info.setSavePath(nullptr));

    std::memset(info.save_path, 'x', sizeof(info.save_path));
    EXPECT_FALSE(info.savePathTerminated());
}

}  // namespace
