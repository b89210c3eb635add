// A local recording through the whole pipeline: a private Xvfb with the paint client, a private
// PulseAudio with a 1 kHz system sound and a 440 Hz microphone, the real plug-ins driven as the
// control bar drives them, and the file read back as a player would.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <set>

#include <QDir>

#include "Goertzel.h"
#include "MediaProbe.h"
#include "PipelineFixture.h"
#include "PulseServer.h"
#include "TonePlayer.h"

namespace {

constexpr int kSysHz = 1000, kMicHz = 440, kElsewhereHz = 1700;

struct Tones {
    double mic = 0, sys = 0, elsewhere = 0;
};

// The tones of the recorded sound after its first second (the sources settle there).
Tones tonesOf(const std::vector<int16_t>& samples) {
    const size_t skip = size_t(PipelineFixture::kAudioRate) * 2;
    Tones tones;
    if (samples.size() <= skip + PipelineFixture::kAudioRate)
        return tones;
    const std::vector<int16_t> rest(samples.begin() + skip, samples.end());
    tones.mic = toneAmplitude(rest, 2, 0, PipelineFixture::kAudioRate, kMicHz);
    tones.sys = toneAmplitude(rest, 2, 0, PipelineFixture::kAudioRate, kSysHz);
    tones.elsewhere = toneAmplitude(rest, 2, 0, PipelineFixture::kAudioRate, kElsewhereHz);
    return tones;
}

::testing::Environment* const kSound =
    ::testing::AddGlobalTestEnvironment(new PulseEnvironment(PipelineFixture::kAudioRate));

class FileRecording : public PipelineFixture {
protected:
    void SetUp() override {
        PulseServer* sound = PulseEnvironment::server();
        ASSERT_TRUE(sound && sound->running()) << (sound ? sound->error().toStdString() : "");
        PipelineFixture::SetUp();
        // A fresh minute of each tone per test.
        m_sysTone = std::make_unique<TonePlayer>(QStringLiteral("rec"), kAudioRate, kSysHz);
        m_micTone = std::make_unique<TonePlayer>(QStringLiteral("micsink"), kAudioRate, kMicHz);
        ASSERT_TRUE(m_sysTone->started() && m_micTone->started());
    }

    void expectNoErrors() {
        EXPECT_TRUE(s_recorder->log().lines().filter(QStringLiteral("ERROR")).isEmpty())
            << s_recorder->log().lines().join('\n').toStdString();
        EXPECT_EQ(s_recorder->bus().count(QStringLiteral("KSVoiceControl MIC_NOT_FOUND")), 0);
        EXPECT_TRUE(s_recorder->texts(QStringLiteral("TZMain ENCODE_ERROR")).isEmpty());
    }

    std::unique_ptr<TonePlayer> m_sysTone;
    std::unique_ptr<TonePlayer> m_micTone;
};

TEST_F(FileRecording, HoldsTheScreenAndBothTones) {
    PipelineSettings settings;
    const auto media = record(settings, 5000);
    ASSERT_TRUE(media && media->opened()) << (media ? media->error() : "INIT refused");
    expectNoErrors();

    EXPECT_EQ(media->width(), settings.movieRect.width());
    EXPECT_EQ(media->height(), settings.movieRect.height());
    ASSERT_GT(media->frames().size(), 10u);
    std::set<uint32_t> counters;
    for (size_t i = 0; i < media->frames().size(); ++i) {
        const FrameColours& c = media->frames()[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(colourNear(c[0], PaintClient::kRed)) << std::hex << c[0];
        EXPECT_TRUE(colourNear(c[1], PaintClient::kGreen)) << std::hex << c[1];
        EXPECT_TRUE(colourNear(c[2], PaintClient::kBlue)) << std::hex << c[2];
        EXPECT_TRUE(colourNear(c[3], PaintClient::kWhite)) << std::hex << c[3];
        // Under the pointer the red quadrant shows: no cursor without "SettingWidget/isMouse".
        EXPECT_TRUE(colourNear(c[5], PaintClient::kRed)) << std::hex << c[5];
        counters.insert(c[4]);
    }
    EXPECT_GT(counters.size(), 3u) << "the recorded picture is live";

    const Tones tones = tonesOf(media->samples());
    EXPECT_GT(tones.mic, 20 * std::max(tones.elsewhere, 10.0))
        << tones.mic << " " << tones.elsewhere;
    EXPECT_GT(tones.sys, 20 * std::max(tones.elsewhere, 10.0))
        << tones.sys << " " << tones.elsewhere;
    // Progress reached the status bar.
    EXPECT_FALSE(s_recorder->texts(QStringLiteral("KSStateBar UPDATE_ENCODE")).isEmpty());
}

TEST_F(FileRecording, CursorIsRecordedWhenAsked) {
    PipelineSettings settings;
    settings.isMouse = true;
    settings.format = QStringLiteral(".flv");
    const auto media = record(settings, 3000);
    ASSERT_TRUE(media && media->opened()) << (media ? media->error() : "INIT refused");
    expectNoErrors();
    ASSERT_FALSE(media->frames().empty());
    // The last frames: the pointer has long been drawn by then.
    const FrameColours& last = media->frames().back();
    EXPECT_TRUE(colourNear(last[5], PaintClient::kCursorColour)) << std::hex << last[5];
    EXPECT_TRUE(colourNear(last[0], PaintClient::kRed)) << std::hex << last[0];
}

struct VolumeCase {
    int micValue, sysValue;
};

class SilencedSource : public FileRecording, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SilencedSource, VolumeZeroTakesTheToneOut) {
    PipelineSettings settings;
    settings.micValue = GetParam().micValue;
    settings.sysValue = GetParam().sysValue;
    const auto media = record(settings, 4000);
    ASSERT_TRUE(media && media->opened()) << (media ? media->error() : "INIT refused");
    const Tones tones = tonesOf(media->samples());
    const double heard = settings.micValue ? tones.mic : tones.sys;
    const double silenced = settings.micValue ? tones.sys : tones.mic;
    EXPECT_GT(heard, 20 * std::max(tones.elsewhere, 10.0)) << heard;
    EXPECT_LT(silenced, heard / 50) << silenced << " vs " << heard;
}

INSTANTIATE_TEST_SUITE_P(Volumes, SilencedSource,
                         ::testing::Values(VolumeCase{100, 0}, VolumeCase{0, 100}));

TEST_F(FileRecording, AudioAndVideoLastAlikeOverTwentySeconds) {
    PipelineSettings settings;
    settings.fileName = QStringLiteral("long");
    // The library keeps video within one frame interval of the audio clock, so the ends may
    // differ by up to two frame intervals: 80 ms at 25 frames per second.
    settings.fps = 25;
    s_recorder->publish(settings);
    s_recorder->startScreen();
    ASSERT_TRUE(s_recorder->startRecording());
    LoadedRecorder::runFor(20000);
    s_recorder->stopRecording();
    s_recorder->stopScreen();
    expectNoErrors();

    const e2e::MediaFacts facts = e2e::probeMedia(s_recorder->outputFile().toStdString());
    ASSERT_TRUE(facts.opened) << facts.error;
    ASSERT_TRUE(facts.video.present && facts.audio.present);
    const double difference = facts.audio.endSeconds - facts.video.endSeconds;
    std::printf("20 s recording: video %.3f s, audio %.3f s, audio - video %+.3f s\n",
                facts.video.endSeconds, facts.audio.endSeconds, difference);
    EXPECT_GT(facts.video.packets, 0);
    EXPECT_GT(facts.audio.packets, 0);
    EXPECT_LT(std::fabs(difference), 0.1);
}

// The output fills a 256 kB tmpfs mid-recording: the writer fails, the three failure messages
// reach their receivers on the GUI thread, and the control bar's stop (which joins the
// library's threads) ends the recording without a deadlock. Needs root for the mount.
class FullDisk : public FileRecording {
protected:
    void SetUp() override {
        FileRecording::SetUp();
        if (HasFatalFailure())
            return;
        m_dir = QString::fromLocal8Bit(qgetenv("TMPDIR")) + QStringLiteral("/small");
        QDir().mkpath(m_dir);
        if (geteuid() != 0 ||
            mount("tmpfs", m_dir.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "needs root to mount a small tmpfs";
        m_mounted = true;
    }
    void TearDown() override {
        FileRecording::TearDown();  // the file is closed before the mount goes
        if (m_mounted)
            umount2(m_dir.toLocal8Bit().constData(), MNT_DETACH);
    }
    QString m_dir;
    bool m_mounted = false;
};

TEST_F(FullDisk, ADiskWithoutRoomForAMinuteIsRefusedAtTheStart) {
    PipelineSettings settings;
    settings.dir = m_dir;
    settings.frameQuality = 1;
    s_recorder->publish(settings);
    s_recorder->startScreen();
    // 256 KiB cannot hold a minute at this rate: refused before anything is written, the disk
    // named. (A disk that fills while recording: tests/host/program/FileSafetyTest.)
    EXPECT_FALSE(s_recorder->startRecording());
    const QStringList errors = s_recorder->texts(QStringLiteral("TZMain ENCODE_ERROR"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("磁盘空间不足")))
        << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(m_dir)) << errors.first().toStdString();
    EXPECT_TRUE(QDir(m_dir).isEmpty());

    // The library is free again: the next recording opens and stops normally.
    s_recorder->stopScreen();
    settings.dir.clear();
    settings.fileName = QStringLiteral("after-failure");
    s_recorder->publish(settings);
    s_recorder->startScreen();
    ASSERT_TRUE(s_recorder->startRecording());
    LoadedRecorder::runFor(2000);
    s_recorder->stopRecording();
    const e2e::MediaFacts facts = e2e::probeMedia(s_recorder->outputFile().toStdString());
    EXPECT_TRUE(facts.opened && facts.video.present) << facts.error;
}

}  // namespace
