// A sound server whose rate differs from the configured one: the mixer reports the real rate
// once, publishes it, and the next recording runs at it without another report.

#include <gtest/gtest.h>

#include <QVariant>

#include "ICommon.h"
#include "IConfig.h"
#include "LoadedMixer.h"
#include "PulseServer.h"
#include "TestHost.h"

namespace {

TEST(MixAudioRateE2eTest, ServerRateDifferentFromTheSettingIsReportedOnce) {
    PulseServer server(44100, 440);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    LoadedMixer mixer;
    ASSERT_NE(mixer.mixer(), nullptr);
    ICommon* common = TestServices::common();
    ASSERT_EQ(common->globalVar("SYS_HOOK_FREQ").toInt(), 48000);  // nothing configured
    mixer.publishVoice(false, true, 100, 100);

    mixer.record(44100);
    auto errors = mixer.host().sent("HOOK_FREQ_ERROR");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].target, "TZMain");
    EXPECT_EQ(errors[0].value, 44100);
    EXPECT_EQ(common->globalVar("SYS_HOOK_FREQ").toInt(), 44100);
    EXPECT_EQ(TestServices::config()->read("SYS_HOOK_FREQ").toInt(), 44100);

    mixer.host().clear();
    mixer.record(44100);
    EXPECT_TRUE(mixer.host().sent("HOOK_FREQ_ERROR").isEmpty());
}

}  // namespace
