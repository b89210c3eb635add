// The pipeline without a sound server (run with KESTROVA_NO_SOUND_SERVER): the microphone
// cannot open, there is no system sound, and settings may be missing. The plug-ins must report
// what is wrong and keep working. The media library paces the video on the audio clock, so a
// recording without sound must still get a steady (silent) audio track, or its picture stops.
// Last, a sound server without a microphone: the system sound alone must carry the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Goertzel.h"
#include "MediaProbe.h"
#include "PipelineFixture.h"
#include "PulseServer.h"
#include "TonePlayer.h"

namespace {

constexpr int kSeconds = 4;
constexpr int kSysHz = 1000, kElsewhereHz = 1700;

// Frames whose counter block differs from the frame before: the picture kept moving. (On a
// busy machine the paint client may repaint only a few times per frame, so the counter's colour
// can change by little; a repeated frame decodes to exactly the same pixels.)
int movingFrames(const RecordedMedia& media) {
    int moving = 0;
    for (size_t i = 0; i < media.frames().size(); ++i) {
        if (i == 0 || media.frames()[i][4] != media.frames()[i - 1][4])
            ++moving;
    }
    return moving;
}

int loudest(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// A live picture over at least kSeconds and an audio track lasting about as long as it.
void expectFullRecording(const RecordedMedia& media, const PipelineSettings& settings,
                         const QString& path) {
    const int wanted = int(settings.fps * kSeconds * 0.7);
    EXPECT_GE(int(media.frames().size()), wanted);
    EXPECT_GE(movingFrames(media), wanted);
    const e2e::MediaFacts facts = e2e::probeMedia(path.toStdString());
    ASSERT_TRUE(facts.opened) << facts.error;
    ASSERT_TRUE(facts.video.present && facts.audio.present);
    std::printf("recording: %zu frames (%d moving), video %.3f s, audio %.3f s\n",
                media.frames().size(), movingFrames(media), facts.video.endSeconds,
                facts.audio.endSeconds);
    EXPECT_GE(facts.video.endSeconds, kSeconds * 0.7);
    EXPECT_GE(facts.audio.endSeconds, kSeconds * 0.7);
    EXPECT_LT(std::fabs(facts.audio.endSeconds - facts.video.endSeconds), 0.5);
    const double decodedSeconds = double(media.samples().size()) / 2 / PipelineFixture::kAudioRate;
    EXPECT_GE(decodedSeconds, kSeconds * 0.7);
}

using NoSound = PipelineFixture;

TEST_F(NoSound, MissingMicrophoneIsReportedAndTheRecordingGoesOn) {
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        PipelineSettings settings;
        settings.fileName = QStringLiteral("silent-%1").arg(cycle);
        const auto media = record(settings, kSeconds * 1000);
        ASSERT_TRUE(media && media->opened()) << (media ? media->error() : "INIT refused");
        EXPECT_EQ(s_recorder->bus().count(QStringLiteral("KSVoiceControl MIC_NOT_FOUND")), cycle);
        // The picture made it into the file.
        ASSERT_FALSE(media->frames().empty());
        EXPECT_TRUE(colourNear(media->frames().front()[0], PaintClient::kRed));
        EXPECT_TRUE(colourNear(media->frames().front()[3], PaintClient::kWhite));
        EXPECT_TRUE(s_recorder->log().contains(QStringLiteral("end encode ... ")));
        // Not two frames and a stop: the whole picture, and a silent track as long.
        expectFullRecording(*media, settings, s_recorder->outputFile());
        EXPECT_LT(loudest(media->samples()), 50);
    }
}

struct MissingCase {
    const char* name;
    const char* error;
};

class MissingSetting : public PipelineFixture, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSetting, InitIsRefusedWithItsErrorAndNothingStarts) {
    PipelineSettings settings;
    s_recorder->publish(settings);
    s_recorder->common().setGlobalVar(GetParam().name, QVariant());
    const int linesBefore = s_recorder->log().lines().size();
    EXPECT_FALSE(s_recorder->startRecording());
    const QStringList added = s_recorder->log().lines().mid(linesBefore);
    EXPECT_TRUE(
        added.contains(QStringLiteral("ERROR|initGXAVInfo|") + QString::fromUtf8(GetParam().error)))
        << added.join('\n').toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("initGXAVInfo failed ....")));
    // Nothing was started: no sources, no library. A stop is still harmless.
    EXPECT_FALSE(added.contains(QStringLiteral("start encode ... ")));
    EXPECT_TRUE(s_recorder->bus().send_msg("KSEncode", "STOP", nullptr));
}

// A sound server whose only source is the system sound's monitor: the microphone cannot open
// while the 1 kHz system sound plays. The server is started here, after the cases above, and
// stopped by its PID in TearDown.
class SystemSoundWithoutMicrophone : public PipelineFixture {
protected:
    void SetUp() override {
        m_sound = std::make_unique<PulseServer>(
            PulseServer::Options{kAudioRate, PulseServer::Microphone::None});
        ASSERT_TRUE(m_sound->running()) << m_sound->error().toStdString();
        m_sound->exportEnvironment();
        PipelineFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_tone = std::make_unique<TonePlayer>(QStringLiteral("rec"), kAudioRate, kSysHz);
        ASSERT_TRUE(m_tone->started());
    }
    void TearDown() override {
        PipelineFixture::TearDown();  // the recording's sources are stopped before the server
        m_tone.reset();
        m_sound.reset();
    }

    std::unique_ptr<PulseServer> m_sound;
    std::unique_ptr<TonePlayer> m_tone;
};

TEST_F(SystemSoundWithoutMicrophone, SystemSoundCarriesTheRecording) {
    PipelineSettings settings;
    settings.fileName = QStringLiteral("system-only");
    // A null sink's monitor sends its first block up to 2 s after a capture connects (the sink
    // renders in long periods until the new stream's latency takes effect); the recording
    // begins with that block, so it runs 2 s longer to hold kSeconds.
    const auto media = record(settings, (kSeconds + 2) * 1000);
    ASSERT_TRUE(media && media->opened()) << (media ? media->error() : "INIT refused");
    EXPECT_EQ(s_recorder->bus().count(QStringLiteral("KSVoiceControl MIC_NOT_FOUND")), 1);
    expectFullRecording(*media, settings, s_recorder->outputFile());

    // The tone after the first second (the capture settles there).
    const size_t skip = size_t(kAudioRate) * 2;
    ASSERT_GT(media->samples().size(), skip + kAudioRate);
    const std::vector<int16_t> rest(media->samples().begin() + skip, media->samples().end());
    const double sys = toneAmplitude(rest, 2, 0, kAudioRate, kSysHz);
    const double elsewhere = toneAmplitude(rest, 2, 0, kAudioRate, kElsewhereHz);
    EXPECT_GT(sys, 20 * std::max(elsewhere, 10.0)) << sys << " " << elsewhere;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MissingSetting,
    ::testing::Values(MissingCase{"MovieRect", "SettingWidget/MovieRect is not set ... "},
                      MissingCase{"SettingWidget/fps", "SettingWidget/fps is not set ... "}));

}  // namespace
