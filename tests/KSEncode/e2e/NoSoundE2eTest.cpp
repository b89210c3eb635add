// The pipeline without a sound server (run with KESTROVA_NO_SOUND_SERVER): the microphone
// cannot open, there is no system sound, and settings may be missing. The plug-ins must report
// what is wrong and keep working.
#include <gtest/gtest.h>

#include "MediaProbe.h"
#include "PipelineFixture.h"

namespace {

using NoSound = PipelineFixture;

TEST_F(NoSound, MissingMicrophoneIsReportedAndTheRecordingGoesOn) {
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        RecordingSettings settings;
        settings.fileName = QStringLiteral("silent-%1").arg(cycle);
        const auto media = record(settings, 2000);
        ASSERT_TRUE(media && media->opened()) << (media ? media->error() : "INIT refused");
        EXPECT_EQ(s_recorder->bus().count(QStringLiteral("KSVoiceControl MIC_NOT_FOUND")), cycle);
        // The picture made it into the file.
        ASSERT_FALSE(media->frames().empty());
        EXPECT_TRUE(colourNear(media->frames().front()[0], PaintClient::kRed));
        EXPECT_TRUE(colourNear(media->frames().front()[3], PaintClient::kWhite));
        EXPECT_TRUE(s_recorder->log().contains(QStringLiteral("end encode ... ")));
    }
}

struct MissingCase {
    const char* name;
    const char* error;
};

class MissingSetting : public PipelineFixture, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSetting, InitIsRefusedWithItsErrorAndNothingStarts) {
    RecordingSettings settings;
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

INSTANTIATE_TEST_SUITE_P(
    Settings, MissingSetting,
    ::testing::Values(MissingCase{"MovieRect", "SettingWidget/MovieRect is not set ... "},
                      MissingCase{"SettingWidget/fps", "SettingWidget/fps is not set ... "}));

}  // namespace
