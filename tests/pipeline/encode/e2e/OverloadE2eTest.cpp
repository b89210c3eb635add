// An encoder that cannot keep up with the screen must degrade, not fall apart: pictures are
// skipped (and counted), the sound stays whole, the file lasts as long as the recording and
// picture and sound of one instant stay together. The capture benchmark's content program shows
// a flash once a second with a click in the system sound at the same instant on a real X server;
// the real plug-ins record it at 1080p30 with an encoder slowed down to half the frame rate
// (the library's test delay, so the overload is the same on any machine); the benchmark's
// analyser reads the file back.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ContentFixture.h"
#include "GX_AVManager.h"
#include "PulseServer.h"

namespace {

::testing::Environment* const kSound =
    ::testing::AddGlobalTestEnvironment(new PulseEnvironment(PipelineFixture::kAudioRate));

// The live level ("faster") at 1920 x 1080, with every picture's encode made 60 ms longer:
// at most some 15 pictures a second on any machine, against the 30 a second asked for.
constexpr int kLiveLevel = 3;
constexpr char kSlowVideoMs[] = "60";
constexpr int kRecordMs = 12000;
// The overload state text (source text: no translator is installed here).
const char kOverloadedText[] = "编码器负载过高";

// The times of the file's pictures, in order (ffprobe).
std::vector<double> pictureTimes(const QString& file) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v"), QStringLiteral("-show_entries"),
                 QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), file});
    std::vector<double> times;
    if (!probe.waitForFinished(60000))
        return times;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    std::sort(times.begin(), times.end());
    return times;
}

using Overload = ContentFixture;

TEST_F(Overload, SkipsPicturesEvenlyKeepsSoundWholeAndTheClockTrue) {
    PulseServer* sound = PulseEnvironment::server();
    ASSERT_TRUE(sound && sound->running()) << (sound ? sound->error().toStdString() : "");
    const QString dir = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    const QString log = dir + QStringLiteral("/content.log");
    PipelineSettings settings;
    settings.movieRect = QRect(0, 0, 1920, 1080);  // where the content program draws
    settings.fps = 30;
    settings.encodeLevel = kLiveLevel;
    settings.fileName = QStringLiteral("overload");

    // Long flashes: under overload a flash must still be in a picture that is kept.
    ASSERT_TRUE(
        startContent(1920, 1080, log, {QStringLiteral("--flash-ms"), QStringLiteral("500")}));

    qputenv(GX::GX_AVManager::kSlowVideoEnv, kSlowVideoMs);
    s_recorder->publish(settings);
    s_recorder->startScreen();
    QElapsedTimer wall;
    ASSERT_TRUE(s_recorder->startRecording());
    wall.start();
    LoadedRecorder::runFor(kRecordMs);
    const double recordedS = wall.elapsed() / 1000.0;
    s_recorder->stopRecording();
    s_recorder->stopScreen();
    qunsetenv(GX::GX_AVManager::kSlowVideoEnv);

    QByteArray report;
    const QMap<QString, QString> figures = analyse(s_recorder->outputFile(), log, &report);
    ASSERT_FALSE(figures.contains(QStringLiteral("error"))) << report.toStdString();
    std::printf("recorded_s=%.3f\n%s", recordedS, report.left(report.indexOf("pair=")).constData());
    const std::string shown = report.toStdString();

    // The encoder really was overloaded: well under 30 pictures a second reached the file.
    EXPECT_LT(figures.value(QStringLiteral("distinct_fps")).toDouble(), 20.0) << shown;
    // The sound is whole: as long as the recording (the sound sources may take up to 1 s to
    // open), and every second's click heard.
    const double audioS = figures.value(QStringLiteral("audio_s")).toDouble();
    EXPECT_GT(audioS, recordedS - 1.0) << shown;
    EXPECT_LT(audioS, recordedS + 0.2) << shown;
    EXPECT_GE(figures.value(QStringLiteral("clicks")).toInt(), int(recordedS) - 2) << shown;
    // The pictures keep the screen's time: the file plays the screen at its own speed and
    // lasts as long as the sound (the analyser gives the last picture one nominal frame; under
    // overload it is shown for one kept interval).
    const double keptIntervalMs = 1000.0 / std::max(1.0, figures.value("distinct_fps").toDouble());
    // (The speed compares two pictures' times with when they were drawn; on a loaded machine
    // the X server's delay before a picture can be grabbed varies by some tens of ms.)
    EXPECT_NEAR(figures.value(QStringLiteral("realtime")).toDouble(), 1.0, 0.02) << shown;
    // The file lasts as long as the recording ran, within 1 %.
    EXPECT_NEAR(figures.value(QStringLiteral("container_s")).toDouble(), recordedS,
                0.01 * recordedS)
        << shown;
    EXPECT_NEAR(figures.value(QStringLiteral("video_s")).toDouble(), audioS,
                0.01 * audioS + keptIntervalMs / 1000.0)
        << shown;
    // Skipped evenly: the encoder takes the next frame as soon as it is free, so no long run of
    // frames goes missing anywhere (a queue that fills and empties in bursts would leave gaps of
    // many intervals while the mean stays the same). The last picture is held until the stop
    // and is left out.
    const std::vector<double> times = pictureTimes(s_recorder->outputFile());
    ASSERT_GT(times.size(), 20u);
    double longestGapS = 0;
    double longestAtS = 0;
    for (size_t i = 1; i + 1 < times.size(); ++i) {
        if (times[i] - times[i - 1] > longestGapS) {
            longestGapS = times[i] - times[i - 1];
            longestAtS = times[i - 1];
        }
    }
    std::printf("pictures=%zu longest_gap_ms=%.0f at_s=%.3f\n", times.size(), longestGapS * 1000,
                longestAtS);
    EXPECT_LT(longestGapS, 3 * keptIntervalMs / 1000.0) << "no burst of skipped frames";

    // Picture and sound of one instant together, every second's pair found.
    EXPECT_GE(figures.value(QStringLiteral("matched")).toInt(), int(recordedS) - 2) << shown;
    EXPECT_LT(std::fabs(figures.value(QStringLiteral("av_ms")).toDouble()), 40.0) << shown;

    // The user is told, and the log counts what was skipped and why.
    bool stateShown = false;
    for (const QString& text : s_recorder->texts(QStringLiteral("KSStateBar UPDATE_STATE")))
        stateShown = stateShown || text.contains(QString::fromUtf8(kOverloadedText));
    EXPECT_TRUE(stateShown) << s_recorder->texts(QStringLiteral("KSStateBar UPDATE_STATE"))
                                   .join(QLatin1Char('\n'))
                                   .toStdString();
    const QStringList lines = s_recorder->log().lines();
    const QStringList warnings = lines.filter(QStringLiteral("encoder overloaded: skipped"));
    EXPECT_FALSE(warnings.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList summary = lines.filter(QStringLiteral("frames captured"));
    ASSERT_EQ(summary.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(summary.first().contains(QStringLiteral("audio blocks lost 0 ")))
        << summary.first().toStdString();
    EXPECT_FALSE(summary.first().contains(QStringLiteral("encoder busy 0,")))
        << summary.first().toStdString();
}

}  // namespace
