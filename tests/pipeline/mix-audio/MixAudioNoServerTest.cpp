// No sound server at all: the microphone reports itself missing, there is no system sound, and
// the plug-in keeps answering and recording cycles keep working, delivering silence at the
// system rate (the encoder paces its video on the audio it gets).

#include <gtest/gtest.h>

#include <algorithm>

#include "LoadedMixer.h"

namespace {

TEST(MixAudioNoServerTest, MissingMicrophoneIsReportedAndThePluginKeepsWorking) {
    LoadedMixer mixer;
    ASSERT_NE(mixer.mixer(), nullptr);
    mixer.publishVoice(true, true, 100, 100);
    for (int cycle = 1; cycle <= 2; ++cycle) {
        // A tenth of a second of 48 kHz stereo, all of it zero.
        const auto out = mixer.record(9600);
        ASSERT_GE(out.size(), 9600u);
        EXPECT_EQ(std::count(out.begin(), out.end(), int16_t(0)), std::ptrdiff_t(out.size()));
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
