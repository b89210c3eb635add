// How Encode turns the published settings into the movie record, and how it refuses settings
// it cannot use.
#include <gtest/gtest.h>

#include "EncodeFixture.h"
#include "GXAV.h"

namespace {

using EncodeSettingsTest = EncodeFixture;

// The fixture's 1280 x 720 file settings fill the record: a path joined from folder, name and
// format, 25 frames per second, a group size of 100, 192 kb of stereo 48 kHz 16-bit audio, and the
// encoder's own signal handler with the encoder as its parameter.
TEST_F(EncodeSettingsTest, FileRecordingRecord) {
    publishFileSettings(QStringLiteral("C:/rec"));
    GX_MovieInfo info;
    ASSERT_TRUE(m_encode.fillMovieInfo(info)) << m_log.lines().join('\n').toStdString();
    EXPECT_STREQ(info.save_path, "C:/rec/a.mp4");
    EXPECT_FALSE(m_encode.isLive);
    EXPECT_EQ(info.FrameFormat, GX_FRAME_BGRA);
    EXPECT_EQ(info.frameRate, 25);
    EXPECT_EQ(info.gopSize, 100);
    EXPECT_EQ(info.audio_bitrate, 192);
    EXPECT_EQ(info.quality, 2.0);
    EXPECT_EQ(info.video_bitrate, 728);  // 1280 x 720 at quality step 1
    EXPECT_EQ(info.pix_x, 100);
    EXPECT_EQ(info.pix_y, 50);
    EXPECT_EQ(info.width, 1280);
    EXPECT_EQ(info.height, 720);
    EXPECT_EQ(info.scale_width, 1280);
    EXPECT_EQ(info.scale_height, 720);
    EXPECT_TRUE(info.grabCursor);
    EXPECT_EQ(info.audio_samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.SampleFormat, SF_S16);
    EXPECT_EQ(info.has_audio_video, GX_HAS_AUDIO | GX_HAS_VIDEO);
    EXPECT_EQ(info.full_signal, &Encode::cbFuncFullSignal);
    EXPECT_EQ(info.full_param, &m_encode);
    EXPECT_TRUE(errors().isEmpty());
    // The screen item is told to re-read the cursor setting; a file has no address to report.
    const QStringList sent = m_bus.messages();
    // The cursor setting is sent to the screen item before the version is reported.
    EXPECT_LT(sent.indexOf("KSScreenItem GRAB_MOUSE"), sent.indexOf("KSNetWork REPORT_VERSION"));
    EXPECT_EQ(reports(), QStringList{QString()});
}

// Quality step 0 and an unset step both give a video bit rate of 0. Step 5 gives 176, the same
// value as VideoSize::fileBitrate(1280, 720, 5).
TEST_F(EncodeSettingsTest, FileQualityStepZeroOrUnsetLeavesTheRateToTheEncoder) {
    publishFileSettings(QStringLiteral("/rec"));
    GX_MovieInfo info;
    set("SettingWidget/frame_quality", 0);
    ASSERT_TRUE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(info.video_bitrate, 0);
    unset("SettingWidget/frame_quality");
    ASSERT_TRUE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(info.video_bitrate, 0);
    set("SettingWidget/frame_quality", 5);
    ASSERT_TRUE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(info.video_bitrate, 176);
}

// For a live target, level 1 scales the captured 1280 x 720 to 1120 x 630. The group size becomes
// 25, quality 3, audio 48 kb and video 1500 kb. Setting high quality then makes the video bit rate
// 0.
TEST_F(EncodeSettingsTest, LiveRecordingRecord) {
    publishLiveSettings(QStringLiteral("rtmp://server/app/"), QStringLiteral("k"));
    set("SettingWidget/destlevel", 1);
    GX_MovieInfo info;
    ASSERT_TRUE(m_encode.fillMovieInfo(info));
    // The URL already ends in "/", so the key is appended without a second slash.
    EXPECT_STREQ(info.save_path, "rtmp://server/app/k");
    EXPECT_TRUE(m_encode.isLive);
    EXPECT_EQ(info.width, 1280);
    EXPECT_EQ(info.height, 720);
    EXPECT_EQ(info.scale_width, 1120);
    EXPECT_EQ(info.scale_height, 630);
    EXPECT_EQ(info.gopSize, 25);
    EXPECT_EQ(info.quality, 3.0);
    EXPECT_EQ(info.audio_bitrate, 48);
    EXPECT_EQ(info.video_bitrate, 1500);
    // The address is reported without the key.
    EXPECT_EQ(reports(), QStringList{QStringLiteral("rtmp://server/app/")});

    set("SettingWidget/highquality", true);
    ASSERT_TRUE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(info.video_bitrate, 0);
    EXPECT_TRUE(errors().isEmpty());
}

// Only rtmp addresses are accepted. The refusal adds no error entry and reports no address.
TEST_F(EncodeSettingsTest, LiveAddressThatIsNotRtmpIsRefusedSilently) {
    publishLiveSettings(QStringLiteral("http://server/app"), QStringLiteral("k"));
    GX_MovieInfo info;
    EXPECT_FALSE(m_encode.fillMovieInfo(info));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(reports().isEmpty());
}

struct ScaleErrorCase {
    QVariant level;
    const char* error;
};

class LiveScaleErrorTest : public EncodeFixture,
                           public ::testing::WithParamInterface<ScaleErrorCase> {};

// An unset level, or one outside the table, keeps the captured size and adds exactly one error
// entry. Filling the record still succeeds.
TEST_P(LiveScaleErrorTest, BadLevelKeepsTheCapturedSize) {
    publishLiveSettings(QStringLiteral("rtmp://server/app"), QStringLiteral("k"));
    set("SettingWidget/destlevel", GetParam().level);
    GX_MovieInfo info;
    ASSERT_TRUE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(info.scale_width, 1280);
    EXPECT_EQ(info.scale_height, 720);
    EXPECT_EQ(errors(), QStringList{QString::fromUtf8(GetParam().error)});
}

// -1 and 8 lie just outside levels 0 to 7, the levels the scale table accepts.
INSTANTIATE_TEST_SUITE_P(
    Levels, LiveScaleErrorTest,
    ::testing::Values(
        ScaleErrorCase{QVariant(),
                       "ERROR|getMovieScaleSize|SettingWidget/destlevel is not set ... "},
        ScaleErrorCase{QVariant(8), "ERROR|getMovieScaleSize|缩放等级 is not error ... "},
        ScaleErrorCase{QVariant(-1), "ERROR|getMovieScaleSize|缩放等级 is not error ... "}));

struct MissingCase {
    bool live;
    const char* name;
    const char* error;
};

class MissingSettingTest : public EncodeFixture,
                           public ::testing::WithParamInterface<MissingCase> {};

// Unsetting any single required setting makes filling fail with one entry, prefixed
// "ERROR|initGXAVInfo|".
TEST_P(MissingSettingTest, EndsInitWithItsErrorEntry) {
    const MissingCase& c = GetParam();
    if (c.live)
        publishLiveSettings(QStringLiteral("rtmp://server/app"), QStringLiteral("k"));
    else
        publishFileSettings(QStringLiteral("/rec"));
    unset(c.name);
    GX_MovieInfo info;
    EXPECT_FALSE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(errors(),
              QStringList{QStringLiteral("ERROR|initGXAVInfo|") + QString::fromUtf8(c.error)});
}

// The name in an entry does not always match its key: "ControlBar/isLive" is reported as
// "SettingWidget/isLive", "MovieRect" as "SettingWidget/MovieRect", and
// "SettingWidget/encode_level" without its prefix.
INSTANTIATE_TEST_SUITE_P(
    Settings, MissingSettingTest,
    ::testing::Values(
        MissingCase{false, "SettingWidget/fps", "SettingWidget/fps is not set ... "},
        MissingCase{false, "SettingWidget/isMouse", "SettingWidget/isMouse is not set ... "},
        MissingCase{false, "ControlBar/isLive", "SettingWidget/isLive is not set ... "},
        MissingCase{false, "MovieRect", "SettingWidget/MovieRect is not set ... "},
        MissingCase{false, "SettingWidget/dir", "SettingWidget/dir is not set ... "},
        MissingCase{false, "SettingWidget/fileName", "SettingWidget/fileName is not set ... "},
        MissingCase{false, "SettingWidget/format", "SettingWidget/format is not set ... "},
        MissingCase{false, "SettingWidget/bitrate", "SettingWidget/bitrate is not set ... "},
        MissingCase{false, "SettingWidget/highquality",
                    "SettingWidget/highquality is not set ... "},
        MissingCase{false, "SYS_HOOK_FREQ", "SYS_HOOK_FREQ is not set ... "},
        MissingCase{false, "SettingWidget/encode_level", "encode_level is not set ... "},
        MissingCase{true, "SettingWidget/url", "SettingWidget/url is not set ... "},
        MissingCase{true, "SettingWidget/pwd", "SettingWidget/pwd is not set ... "}));

// An encode level of -1 fails with the same entry as an unset one.
TEST_F(EncodeSettingsTest, NegativeEncodeLevelCountsAsUnset) {
    publishFileSettings(QStringLiteral("/rec"));
    set("SettingWidget/encode_level", -1);
    GX_MovieInfo info;
    EXPECT_FALSE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(errors(),
              QStringList{QStringLiteral("ERROR|initGXAVInfo|encode_level is not set ... ")});
}

TEST_F(EncodeSettingsTest, TargetThatFillsTheFieldExactlyIsKept) {
    // "/" + 120 characters + "/a.mp4" = 127 bytes, the field's room without its terminator.
    const QString dir = QLatin1Char('/') + QString(120, QLatin1Char('d'));
    publishFileSettings(dir);
    GX_MovieInfo info;
    // A target of exactly 127 bytes is copied into the field whole.
    ASSERT_TRUE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(QString::fromUtf8(info.save_path), dir + QStringLiteral("/a.mp4"));
}

// The folder, in UTF-8.
class LongFileTargetTest : public EncodeFixture,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(LongFileTargetTest, IsKeptWholeBesideTheRecordField) {
    // A file path the field cannot hold goes to the library whole; the field stays empty rather
    // than hold a cut name.
    const QString dir = QString::fromStdString(GetParam());
    publishFileSettings(dir);
    GX_MovieInfo info;
    // Filling succeeds, the whole path is kept by the encoder, and neither an error entry nor a
    // state text is sent.
    EXPECT_TRUE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(m_encode.filePath(), dir + QStringLiteral("/a.mp4"));
    EXPECT_STREQ(info.save_path, "");
    EXPECT_TRUE(errors().isEmpty()) << errors().join(' ').toStdString();
    EXPECT_TRUE(states().isEmpty());
}

// The first folder gives 1 + 121 + 6 = 128 bytes with "/a.mp4", one byte more than the field
// holds.
INSTANTIATE_TEST_SUITE_P(
    Targets, LongFileTargetTest,
    ::testing::Values(
        // One byte over the field.
        "/" + std::string(121, 'd'),
        // A target of 48 characters but 128 bytes in UTF-8: the field counts bytes.
        "/d" + [] {
            // Each "录" is 3 bytes in UTF-8: 40 of them are 120 bytes, and with "/d" and "/a.mp4"
            // the target is 128 bytes but only 48 characters.
            std::string dir;
            for (int i = 0; i < 40; ++i)
                dir += "录";
            return dir;
        }()));

// A 150-character key makes the live target longer than the field. Unlike a file path, it is
// refused, with the too-long state text.
TEST_F(EncodeSettingsTest, TooLongLiveTargetIsRefusedToo) {
    publishLiveSettings(QStringLiteral("rtmp://server/app"), QString(150, QLatin1Char('k')));
    GX_MovieInfo info;
    EXPECT_FALSE(m_encode.fillMovieInfo(info));
    EXPECT_EQ(states(), QStringList{QString::fromUtf8(Encode::kTargetTooLongText)});
}

// Opening the library logs and prints the target with the key replaced by "****". GXAV_Stop runs
// before the first ASSERT, so the library is closed even when that assertion ends the test early.
TEST_F(EncodeSettingsTest, StreamKeyNeverReachesTheLogOrTheRecordPrintout) {
    const QString key = QStringLiteral("s3cr3t-stream-key");
    publishLiveSettings(QStringLiteral("rtmp://127.0.0.1:1/live"), key);
    testing::internal::CaptureStdout();
    const bool opened = m_encode.initGXAVInfo();  // opens the library; nothing connects yet
    const std::string printed = testing::internal::GetCapturedStdout();
    GXAV_Stop(nullptr, 0);
    ASSERT_TRUE(opened) << m_log.lines().join('\n').toStdString();
    EXPECT_FALSE(m_log.lines().join('\n').contains(key));
    EXPECT_EQ(printed.find(key.toStdString()), std::string::npos) << printed;
    // The masked address is still there for the user to recognise.
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("INFOR|initGXAVInfo|output target: rtmp://127.0.0.1:1/live/****")))
        << m_log.lines().join('\n').toStdString();
    EXPECT_NE(printed.find("rtmp://127.0.0.1:1/live/****"), std::string::npos) << printed;
}

}  // namespace
