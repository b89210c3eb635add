// Picture and sound of one event stay together through the whole pipeline. The capture
// benchmark's content program shows a flash on a real X server once a second and plays a click
// into the system sound at the same instant (both timed from one playback clock); the real
// plug-ins record the screen with system sound and microphone; the benchmark's analyser reads
// the file back and measures click minus flash for every pair.
#include <gtest/gtest.h>

#include <cmath>

#include "ContentFixture.h"
#include "PulseServer.h"

namespace {

::testing::Environment* const kSound =
    ::testing::AddGlobalTestEnvironment(new PulseEnvironment(PipelineFixture::kAudioRate));

using AvSync = ContentFixture;

TEST_F(AvSync, ClickAndFlashOfOneInstantStayTogether) {
    PulseServer* sound = PulseEnvironment::server();
    ASSERT_TRUE(sound && sound->running()) << (sound ? sound->error().toStdString() : "");
    const QString dir = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    const QString log = dir + QStringLiteral("/content.log");
    PipelineSettings settings;
    settings.movieRect = QRect(0, 0, 640, 360);  // where the content program draws
    settings.fps = 30;
    settings.encodeLevel = 0;
    settings.fileName = QStringLiteral("sync");

    ASSERT_TRUE(startContent(640, 360, log));

    s_recorder->publish(settings);
    s_recorder->startScreen();
    ASSERT_TRUE(s_recorder->startRecording());
    LoadedRecorder::runFor(12000);
    s_recorder->stopRecording();
    s_recorder->stopScreen();

    QByteArray report;
    const QMap<QString, QString> figures = analyse(s_recorder->outputFile(), log, &report);
    ASSERT_FALSE(figures.contains(QStringLiteral("error"))) << report.toStdString();
    std::printf("%s", report.left(report.indexOf("pair=")).constData());

    // Nearly every second's flash found with its click (the first may fall into the start).
    EXPECT_GE(figures.value(QStringLiteral("matched")).toInt(), 9) << report.toStdString();
    // A frame interval of rounding and some scheduling either way; pictures queued behind the
    // mixer without their grab times would show the flash some 300 ms after its click.
    const double offsetMs = figures.value(QStringLiteral("av_ms")).toDouble();
    EXPECT_LT(std::fabs(offsetMs), 60.0) << report.toStdString();
    // The recording plays at the speed the screen changed.
    EXPECT_NEAR(figures.value(QStringLiteral("realtime")).toDouble(), 1.0, 0.02)
        << report.toStdString();
}

}  // namespace
