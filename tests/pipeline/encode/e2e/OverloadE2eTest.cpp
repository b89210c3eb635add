// An encoder that cannot keep up with the screen must degrade, not fall apart: pictures are
// skipped (and counted), the sound stays whole, the recording lasts as long as it ran and
// picture and sound of one instant stay together. The capture benchmark's content program shows
// a flash once a second with a click in the system sound at the same instant on a real X server;
// the real plug-ins record it at 1080p30 at the live level ("faster"), to a file and as a live
// stream to a private nginx-rtmp (whose record of the stream is read back), overloaded either by
// the library's test delay (the same overload on any machine) or by processes spinning on every
// core beside the recorder; the benchmark's analyser reads the recording back.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ContentFixture.h"
#include "GX_AVManager.h"
#include "PulseServer.h"
#include "RtmpServer.h"

namespace {

::testing::Environment* const kSound =
    ::testing::AddGlobalTestEnvironment(new PulseEnvironment(PipelineFixture::kAudioRate));

// The live level ("faster") at 1920 x 1080: what the encoder does for a stream, and the level a
// file recording can be set to.
constexpr int kLiveLevel = 3;
// The settings panel's live defaults: 600 kbit/s at the full captured size.
constexpr int kLiveKbps = 600;
constexpr int kFullSize = 0;
// Long enough that 1 % of it (200 ms) is more than what the ends of a recording can honestly
// move the timeline by: the first picture comes up to one kept interval (about 70-100 ms under
// this overload) after the start, the last is held until the stop.
constexpr int kRecordMs = 20000;
// Picture and sound of one instant: within a frame interval at the asked rate and the sound
// server's delivery delay on a loaded machine (sound some 35-47 ms late under this overload on
// 2 busy cores, some 18-23 ms without it).
constexpr double kAvBoundMs = 60.0;
// The overload state text (source text: no translator is installed here).
const char kOverloadedText[] = "编码器负载过高";

struct OverloadCase {
    const char* name;
    bool live;
    // GX_AVManager::kSlowVideoEnv: every picture's encode made this many ms longer (at most
    // some 15 pictures a second on any machine, against the 30 asked for); 0 = not slowed.
    int slowVideoMs;
    // Processes spinning at normal priority beside the recorder for the recording's length.
    int burners;
};

void PrintTo(const OverloadCase& c, std::ostream* os) {
    *os << c.name;
}

// Busy loops in processes of their own for as long as the object lives; killed by their PIDs.
// Test thread only.
class CpuBurners {
public:
    explicit CpuBurners(int count) {
        for (int i = 0; i < count; ++i) {
            auto burner = std::make_unique<QProcess>();
            burner->setStandardOutputFile(QProcess::nullDevice());
            burner->start(QStringLiteral("sha256sum"), {QStringLiteral("/dev/zero")});
            if (burner->waitForStarted(5000))
                m_burners.push_back(std::move(burner));
        }
    }
    ~CpuBurners() {
        for (auto& burner : m_burners) {
            burner->kill();
            burner->waitForFinished(5000);
        }
    }
    int running() const { return int(m_burners.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> m_burners;
};

// The times of the recording's pictures, in order (ffprobe).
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

// A count of the summary line ("... encoded 123, ..."), -1 when it is not there.
long long summaryCount(const QString& summary, const QString& name) {
    const QRegularExpressionMatch match =
        QRegularExpression(name + QStringLiteral(" (\\d+)")).match(summary);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

class Overload : public ContentFixture, public ::testing::WithParamInterface<OverloadCase> {
protected:
    void TearDown() override {
        ContentFixture::TearDown();
        qunsetenv(GX::GX_AVManager::kSlowVideoEnv);
        m_rtmp.reset();  // stopped by its PID, also after a failure
    }

    // Where the recording was written: the file, or nginx's record of the stream once nginx
    // has closed it (empty when there is none).
    QString recording() {
        if (!GetParam().live)
            return s_recorder->outputFile();
        m_rtmp->stop();
        const QStringList files = QDir(m_rtmp->recordings()).entryList({QStringLiteral("*.flv")});
        return files.size() == 1 ? m_rtmp->recordings() + QLatin1Char('/') + files.first()
                                 : QString();
    }

    std::unique_ptr<RtmpServer> m_rtmp;
};

TEST_P(Overload, SkipsPicturesEvenlyKeepsSoundWholeAndTheClockTrue) {
    const OverloadCase& c = GetParam();
    PulseServer* sound = PulseEnvironment::server();
    ASSERT_TRUE(sound && sound->running()) << (sound ? sound->error().toStdString() : "");
    const QString dir = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    const QString log = dir + QStringLiteral("/content.log");
    PipelineSettings settings;
    settings.movieRect = QRect(0, 0, 1920, 1080);  // where the content program draws
    settings.fps = 30;
    settings.encodeLevel = kLiveLevel;
    settings.fileName = QStringLiteral("overload");
    if (c.live) {
        m_rtmp = std::make_unique<RtmpServer>();
        ASSERT_TRUE(m_rtmp->running()) << m_rtmp->error().toStdString();
        settings.live = true;
        settings.url = m_rtmp->url();
        settings.key = QStringLiteral("overload");
        settings.destLevel = kFullSize;
        settings.bitrate = kLiveKbps;
    }

    // Long flashes: under overload a flash must still be in a picture that is kept.
    ASSERT_TRUE(
        startContent(1920, 1080, log, {QStringLiteral("--flash-ms"), QStringLiteral("500")}));

    if (c.slowVideoMs > 0)
        qputenv(GX::GX_AVManager::kSlowVideoEnv, QByteArray::number(c.slowVideoMs));
    const int firstLogLine = int(s_recorder->log().lines().size());  // of this case
    const int firstState = int(s_recorder->texts(QStringLiteral("KSStateBar UPDATE_STATE")).size());
    s_recorder->publish(settings);
    s_recorder->startScreen();
    QElapsedTimer wall;
    double recordedS = 0;
    {
        const CpuBurners burners(c.burners);
        ASSERT_EQ(burners.running(), c.burners);
        ASSERT_TRUE(s_recorder->startRecording());
        wall.start();
        LoadedRecorder::runFor(kRecordMs);
        recordedS = wall.elapsed() / 1000.0;
        s_recorder->stopRecording();
    }
    s_recorder->stopScreen();
    qunsetenv(GX::GX_AVManager::kSlowVideoEnv);
    // A state text goes to the bar through the event loop: the ones posted before the stop.
    LoadedRecorder::runFor(200);
    EXPECT_TRUE(s_recorder->texts(QStringLiteral("TZMain ENCODE_ERROR")).isEmpty());

    const QString file = recording();
    ASSERT_FALSE(file.isEmpty()) << "no recording of the stream";
    QByteArray report;
    const QMap<QString, QString> figures = analyse(file, log, &report);
    ASSERT_FALSE(figures.contains(QStringLiteral("error"))) << report.toStdString();
    std::printf("recorded_s=%.3f\n%s", recordedS, report.left(report.indexOf("pair=")).constData());
    const std::string shown = report.toStdString();
    const QStringList lines = s_recorder->log().lines().mid(firstLogLine);
    const QStringList summaries = lines.filter(QStringLiteral("recording summary: "));
    ASSERT_EQ(summaries.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    const QString summary = summaries.first();
    std::printf("%s\n", summary.toUtf8().constData());

    // The sound is whole: nothing lost on the way, as long as the pictures (the analyser gives
    // the last picture one nominal frame; under overload it is shown for one kept interval).
    EXPECT_EQ(summaryCount(summary, QStringLiteral("audio blocks lost")), 0)
        << summary.toStdString();
    const double videoS = figures.value(QStringLiteral("video_s")).toDouble();
    const double keptIntervalMs = 1000.0 / std::max(1.0, figures.value("distinct_fps").toDouble());
    EXPECT_NEAR(figures.value(QStringLiteral("audio_s")).toDouble(), videoS,
                0.01 * videoS + keptIntervalMs / 1000.0)
        << shown;
    // The pictures keep the screen's time: the recording plays the screen at its own speed ...
    // (the speed compares two pictures' times with when they were drawn; on a loaded machine
    // the X server's delay before a picture can be grabbed varies by some tens of ms)
    EXPECT_NEAR(figures.value(QStringLiteral("realtime")).toDouble(), 1.0, 0.02) << shown;
    // ... and its picture timeline lasts as long as the recording ran, within 1 %, as does
    // what the container (the file, or nginx's record of the stream) says.
    EXPECT_NEAR(videoS, recordedS, 0.01 * recordedS) << shown;
    EXPECT_NEAR(figures.value(QStringLiteral("container_s")).toDouble(), recordedS,
                0.01 * recordedS)
        << shown;

    // Every picture the encoder took reached the recording, and only those: the summary counts
    // what the encode threads did to the end (the frames still queued at the stop and the last
    // picture held until the stop included).
    const std::vector<double> times = pictureTimes(file);
    EXPECT_EQ(static_cast<long long>(times.size()),
              summaryCount(summary, QStringLiteral("encoded")) +
                  summaryCount(summary, QStringLiteral("repeated")))
        << summary.toStdString();
    // The user is told exactly when the log warns, and the log counts what was skipped.
    bool stateShown = false;
    for (const QString& text :
         s_recorder->texts(QStringLiteral("KSStateBar UPDATE_STATE")).mid(firstState))
        stateShown = stateShown || text.contains(QString::fromUtf8(kOverloadedText));
    const QStringList warnings = lines.filter(QStringLiteral("encoder overloaded: skipped"));
    EXPECT_EQ(stateShown, !warnings.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    if (!warnings.isEmpty()) {
        EXPECT_GT(summaryCount(summary, QStringLiteral("encoder busy")), 0)
            << summary.toStdString();
    }
    // Spinning processes starve the content program too (it then misses flashes and clicks of
    // its own), so only the slowed encoder leaves the content fit to judge the sync by; how
    // much a loaded machine overloads the encoder is not for a test to say either.
    if (c.slowVideoMs == 0)
        return;

    // Picture and sound of one instant together, every second's click heard with its flash.
    EXPECT_GE(figures.value(QStringLiteral("clicks")).toInt(), int(recordedS) - 2) << shown;
    EXPECT_GE(figures.value(QStringLiteral("matched")).toInt(), int(recordedS) - 2) << shown;
    EXPECT_LT(std::fabs(figures.value(QStringLiteral("av_ms")).toDouble()), kAvBoundMs) << shown;
    // The encoder really was overloaded: well under 30 pictures a second were kept.
    EXPECT_LT(figures.value(QStringLiteral("distinct_fps")).toDouble(), 20.0) << shown;
    EXPECT_TRUE(stateShown) << s_recorder->texts(QStringLiteral("KSStateBar UPDATE_STATE"))
                                   .join(QLatin1Char('\n'))
                                   .toStdString();
    EXPECT_FALSE(warnings.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    // Skipped evenly: the encoder takes the next frame as soon as it is free, so no long run of
    // frames goes missing anywhere (a queue that fills and empties in bursts would leave gaps of
    // many intervals while the mean stays the same). The last picture is held until the stop
    // and is left out.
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
}

INSTANTIATE_TEST_SUITE_P(
    SlowedOrLoaded, Overload,
    ::testing::Values(OverloadCase{"File", false, 60, 0}, OverloadCase{"Live", true, 60, 0},
                      OverloadCase{"FileBesideTwoBurners", false, 0, 2}),
    [](const ::testing::TestParamInfo<OverloadCase>& info) { return info.param.name; });

}  // namespace
