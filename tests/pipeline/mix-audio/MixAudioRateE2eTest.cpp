// A sound server whose rate differs from the configured one: the first recording runs at the
// configured rate with the sound resampled (no stop, no report), the server's rate is
// remembered when the encoder takes it, and the next recording runs at it.

#include <gtest/gtest.h>

#include <QVariant>

#include "ICommon.h"
#include "IConfig.h"
#include "LoadedMixer.h"
#include "PulseServer.h"
#include "TestServices.h"

namespace {

TEST(MixAudioRateE2eTest, ServerAtAnotherRateIsResampledAndRememberedForTheNextRecording) {
    PulseServer server(PulseServer::sine(44100, 440));
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    server.exportEnvironment();
    LoadedMixer mixer;
    ASSERT_NE(mixer.mixer(), nullptr);
    ICommon* common = TestServices::common();
    ASSERT_EQ(common->globalVar("SYS_HOOK_FREQ").toInt(), 48000);  // nothing configured
    mixer.publishVoice(false, true, 100, 100);

    EXPECT_FALSE(mixer.record(44100).empty());
    EXPECT_TRUE(mixer.host().sent("HOOK_FREQ_ERROR").isEmpty());
    EXPECT_EQ(common->globalVar("SYS_HOOK_FREQ").toInt(), 44100);
    EXPECT_EQ(TestServices::fixtureConfig()->read("SYS_HOOK_FREQ").toInt(), 44100);

    mixer.host().clear();
    EXPECT_FALSE(mixer.record(44100).empty());
    EXPECT_TRUE(mixer.host().sent("HOOK_FREQ_ERROR").isEmpty());
}

}  // namespace
