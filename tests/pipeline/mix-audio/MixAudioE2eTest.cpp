// The real plug-in against a private PulseAudio: a 440 Hz tone played into the microphone's sink
// and a 1 kHz tone played into the default sink as the system sound. The mixer pairs blocks of
// the two sources, so both must flow steadily for the output to run at its real rate.

#include <gtest/gtest.h>

#include <QVariant>
#include <algorithm>
#include <vector>

#include "Goertzel.h"
#include "ICommon.h"
#include "LoadedMixer.h"
#include "PulseServer.h"
#include "TonePlayer.h"

namespace {

const int kRate = 48000;
const double kHalfScale = 16384.0;

struct VolumeCase {
    int micValue, sysValue;
    bool hear440, hear1000;
};

class MixAudioE2eTest : public ::testing::TestWithParam<VolumeCase> {
protected:
    static void SetUpTestSuite() {
        server = new PulseServer(PulseServer::Options{kRate, PulseServer::Microphone::Sink});
        server->exportEnvironment();
        mixer = new LoadedMixer();
    }
    static void TearDownTestSuite() {
        delete server;  // the plug-in object lives on, as in the program
    }
    static PulseServer* server;
    static LoadedMixer* mixer;
};

PulseServer* MixAudioE2eTest::server = nullptr;
LoadedMixer* MixAudioE2eTest::mixer = nullptr;

TEST_P(MixAudioE2eTest, OutputHoldsTheTonesOfTheAudibleSources) {
    ASSERT_TRUE(server->running()) << server->error().toStdString();
    // A fresh minute of each tone for each case.
    TonePlayer tone(QStringLiteral("rec"), kRate, 1000.0);
    TonePlayer micTone(QStringLiteral("micsink"), kRate, 440.0);
    ASSERT_TRUE(tone.started() && micTone.started());
    ASSERT_NE(mixer->mixer(), nullptr);
    const VolumeCase& c = GetParam();
    mixer->host().clear();
    mixer->publishVoice(true, true, c.micValue, c.sysValue);

    // Two seconds of output; the last one is judged, when both sources have settled.
    const std::vector<int16_t> out = mixer->record(size_t(kRate) * 2 * 2);
    ASSERT_GE(out.size(), size_t(kRate) * 2 * 2);
    EXPECT_TRUE(mixer->host().sent("MIC_NOT_FOUND").isEmpty());
    const std::vector<int16_t> second(out.end() - kRate * 2, out.end());
    const double at440 = toneAmplitude(second, 2, 0, kRate, 440.0);
    const double at1000 = toneAmplitude(second, 2, 0, kRate, 1000.0);
    const double elsewhere = toneAmplitude(second, 2, 0, kRate, 1700.0);
    // A silenced source must be at least 40 dB below a half-scale tone.
    const double silenced = kHalfScale / 100;
    if (c.hear440)
        EXPECT_GT(at440, 20 * std::max(elsewhere, 10.0));
    else
        EXPECT_LT(at440, silenced);
    if (c.hear1000)
        EXPECT_GT(at1000, 20 * std::max(elsewhere, 10.0));
    else
        EXPECT_LT(at1000, silenced);
    // The system-sound meter sees the tone only when its volume lets it through.
    const auto levels = mixer->host().sent("UPDATE_SYS_VOICE");
    ASSERT_FALSE(levels.isEmpty());
    double loudestLevel = 0;
    for (const auto& level : levels)
        loudestLevel = std::max(loudestLevel, level.value);
    if (c.hear1000)
        EXPECT_GT(loudestLevel, 0.2);  // the tone plays at half scale
    else
        EXPECT_EQ(loudestLevel, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Volumes, MixAudioE2eTest,
                         ::testing::Values(VolumeCase{100, 100, true, true},
                                           VolumeCase{0, 100, false, true},
                                           VolumeCase{100, 0, true, false}));

}  // namespace
