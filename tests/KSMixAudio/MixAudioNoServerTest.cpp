// No sound server at all: the microphone reports itself missing, there is no system sound, and
// the plug-in keeps answering and recording cycles keep working.

#include <gtest/gtest.h>

#include "LoadedMixer.h"

namespace {

TEST(MixAudioNoServerTest, MissingMicrophoneIsReportedAndThePluginKeepsWorking) {
    LoadedMixer mixer;
    ASSERT_NE(mixer.mixer(), nullptr);
    mixer.publishVoice(true, true, 100, 100);
    for (int cycle = 1; cycle <= 2; ++cycle) {
        // Nothing can arrive: one start/stop cycle without waiting for samples.
        const auto out = mixer.record(0);
        EXPECT_TRUE(out.empty());
        const auto missing = mixer.host().sent("MIC_NOT_FOUND");
        ASSERT_EQ(missing.size(), cycle);
        EXPECT_EQ(missing.last().target, "KSVoiceControl");
    }
    bool off = false;
    EXPECT_TRUE(mixer.mixer()->recv_msg("SWITCH_MIC", &off));
    mixer.mixer()->pause();
    mixer.mixer()->resume();
    mixer.mixer()->stop();
}

}  // namespace
