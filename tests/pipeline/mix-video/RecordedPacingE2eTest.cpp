// The video path from the grab to the file, through the whole pipeline on a private Xvfb (the
// paint client's quadrants) and PulseAudio: one grab per recorded frame at the chosen rate, the
// first frame soon after the start, and colours tagged so that a player shows the screen's own.
// Files are read back with ffprobe and ffmpeg, as a player would.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

#include "PipelineFixture.h"
#include "PulseServer.h"

namespace {

::testing::Environment* const kSound =
    ::testing::AddGlobalTestEnvironment(new PulseEnvironment(PipelineFixture::kAudioRate));

QString run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(" did not finish");
    if (out)
        *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + process.readAllStandardError();
    return QString();
}

// "key=value" lines of ffprobe for the video stream's entries.
QString videoEntries(const QString& path, const QString& entries) {
    QByteArray out;
    const QString error = run(QStringLiteral("ffprobe"),
                              {"-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=" + entries, "-of", "default=nw=1", path},
                              &out);
    return error.isEmpty() ? QString::fromUtf8(out).trimmed() : error;
}

int countFrames(const QString& path) {
    QByteArray out;
    const QString error = run(QStringLiteral("ffprobe"),
                              {"-v", "error", "-count_frames", "-select_streams", "v:0",
                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path},
                              &out);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return out.trimmed().toInt();
}

// The mean RGB of a 16 x 16 block of the middle frame, converted by ffmpeg the way a player
// does it (by the stream's own colour tags), as 0xRRGGBB; 0xff000000 when it failed.
quint32 decodedColour(const QString& path, int x, int y) {
    QByteArray rgb;
    const QString error =
        run(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", path, "-vf",
             QStringLiteral("select=eq(n\\,10),crop=16:16:%1:%2").arg(x - 8).arg(y - 8),
             "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"},
            &rgb);
    if (!error.isEmpty() || rgb.size() != 16 * 16 * 3) {
        ADD_FAILURE() << error.toStdString() << " (" << rgb.size() << " bytes)";
        return 0xff000000;
    }
    quint32 colour = 0;
    for (int channel = 0; channel < 3; ++channel) {
        int sum = 0;
        for (int i = channel; i < rgb.size(); i += 3)
            sum += static_cast<unsigned char>(rgb[i]);
        colour = colour << 8 | quint32(sum / 256);
    }
    return colour;
}

bool near(quint32 colour, quint32 expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(colour >> shift & 0xff), b = int(expected >> shift & 0xff);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

class RecordedPacing : public PipelineFixture {
protected:
    void SetUp() override {
        PulseServer* sound = PulseEnvironment::server();
        ASSERT_TRUE(sound && sound->running()) << (sound ? sound->error().toStdString() : "");
        PipelineFixture::SetUp();
    }
};

// At 30 frames a second the screen is read 30 times a second, each grab becoming one frame of
// the file; the mixer asked for a grab every 20 ms before (about 46 a second, a third wasted).
TEST_F(RecordedPacing, GrabsOncePerRecordedFrame) {
    constexpr int kFps = 30, kMs = 4000;
    PipelineSettings settings;
    settings.fps = kFps;
    settings.mic = false;
    const int takenBefore = s_recorder->common().taken();
    QElapsedTimer clock;
    clock.start();
    auto media = record(settings, kMs);
    // From before the start to after the stop: longer than the mixer ran.
    const qint64 ms = clock.elapsed();
    ASSERT_TRUE(media && media->opened()) << (media ? media->error() : "no recording");
    // Every video node taken from the pool is one grab (the audio nodes are not counted).
    const int grabs = s_recorder->common().taken() - takenBefore;
    const int frames = countFrames(s_recorder->outputFile());
    const QVariant grabbed = s_recorder->common().globalVar("KSMixVideo/framesGrabbed");
    std::printf("[ figure ] %d grabs in %lld ms at %d fps = %.1f grabs/s; %d frames in the file; "
                "mixer: grabbed %d, skipped busy %d, skipped late %d\n",
                grabs, static_cast<long long>(ms), kFps, grabs * 1000.0 / ms, frames,
                grabbed.toInt(),
                s_recorder->common().globalVar("KSMixVideo/framesSkippedBusy").toInt(),
                s_recorder->common().globalVar("KSMixVideo/framesSkippedLate").toInt());
    ASSERT_GT(frames, 0);
    // The grab before the recording starts (the first picture of the capture) is the only one
    // that is not the mixer's.
    EXPECT_LE(grabs, grabbed.toInt() + 1);
    EXPECT_LE(grabs * 1000.0 / ms, kFps * 1.1) << "more grabs than frames at the chosen rate";
    // A grab the encoder did not use is a wasted one (the encoder repeats the previous picture
    // for a skipped tick, so the file may hold more frames than grabs). A few may be dropped
    // around the stop or by the encoder's frame choice on a busy machine; the old pacing
    // wasted a third.
    EXPECT_LE(grabs, frames + frames / 20 + 3);
}

// The first frame reaches the encoder's callback soon after the recording starts: a figure.
TEST_F(RecordedPacing, FirstFrameSoonAfterTheStart) {
    PipelineSettings settings;
    settings.fps = 30;
    settings.mic = false;
    s_recorder->publish(settings);
    s_recorder->startScreen();
    const int takenBefore = s_recorder->common().taken();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(s_recorder->startRecording());
    ASSERT_TRUE(s_recorder->runUntil(
        [&] { return s_recorder->common().taken() > takenBefore; }, 10000));
    std::printf("[ figure ] first grab of the recording %lld ms after the start\n",
                static_cast<long long>(clock.elapsed()));
    s_recorder->stopRecording();
    s_recorder->stopScreen();
}

struct ColourCase {
    const char* name;
    const char* format;
};

class RecordedColours : public RecordedPacing, public ::testing::WithParamInterface<ColourCase> {};

// The stream says how its YUV was made (BT.601 matrix, limited range, sRGB primaries and curve),
// and the quadrants decode back to their own colours.
TEST_P(RecordedColours, AreTaggedAndDecodeToTheScreensColours) {
    PipelineSettings settings;
    settings.format = QString::fromLatin1(GetParam().format);
    settings.fps = 15;
    settings.mic = false;
    auto media = record(settings, 1500);
    ASSERT_TRUE(media && media->opened()) << (media ? media->error() : "no recording");
    const QString path = s_recorder->outputFile();
    EXPECT_EQ(videoEntries(path, "color_range,color_space,color_transfer,color_primaries")
                  .toStdString(),
              "color_range=tv\ncolor_space=smpte170m\ncolor_transfer=iec61966-2-1\n"
              "color_primaries=bt709");
    constexpr int kTolerance = 12;
    const struct {
        ProbePoint at;
        quint32 colour;
    } patches[] = {{kRed, 0xff0000}, {kGreen, 0x00ff00}, {kBlue, 0x0000ff}, {kWhite, 0xffffff}};
    for (const auto& patch : patches) {
        const quint32 colour = decodedColour(path, patch.at.x, patch.at.y);
        EXPECT_TRUE(near(colour, patch.colour, kTolerance))
            << std::hex << "0x" << colour << " where 0x" << patch.colour << " was shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, RecordedColours,
                         ::testing::Values(ColourCase{"mp4", ".mp4"}, ColourCase{"flv", ".flv"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
