// Picture and sound of one event stay together through the whole pipeline. The capture
// benchmark's content program shows a flash on a real X server once a second and plays a click
// into the system sound at the same instant (both timed from one playback clock); the real
// plug-ins record the screen with system sound and microphone; the benchmark's analyser reads
// the file back and measures click minus flash for every pair.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <cmath>

#include "PipelineFixture.h"
#include "PulseServer.h"

namespace {

::testing::Environment* const kSound =
    ::testing::AddGlobalTestEnvironment(new PulseEnvironment(PipelineFixture::kAudioRate));

// key=value lines of the analyser.
QMap<QString, QString> keyValues(const QByteArray& text) {
    QMap<QString, QString> values;
    for (const QByteArray& line : text.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0 && !values.contains(QString::fromUtf8(line.left(eq))))
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

class AvSync : public PipelineFixture {
protected:
    void TearDown() override {
        PipelineFixture::TearDown();
        if (m_content.state() != QProcess::NotRunning) {
            m_content.terminate();
            if (!m_content.waitForFinished(5000))
                m_content.kill();
            m_content.waitForFinished(5000);
        }
    }

    QProcess m_content;
};

TEST_F(AvSync, ClickAndFlashOfOneInstantStayTogether) {
    PulseServer* sound = PulseEnvironment::server();
    ASSERT_TRUE(sound && sound->running()) << (sound ? sound->error().toStdString() : "");
    const QString dir = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    const QString log = dir + QStringLiteral("/content.log");
    RecordingSettings settings;
    settings.movieRect = QRect(0, 0, 640, 360);  // where the content program draws
    settings.fps = 30;
    settings.encodeLevel = 0;
    settings.fileName = QStringLiteral("sync");

    m_content.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_content.start(QStringLiteral(KS_CAPTURE_CONTENT_PATH),
                    {QStringLiteral("--width"), QStringLiteral("640"), QStringLiteral("--height"),
                     QStringLiteral("360"), QStringLiteral("--log"), log, QStringLiteral("--sink"),
                     QStringLiteral("rec")});
    ASSERT_TRUE(m_content.waitForStarted(10000));
    // Its click stream's clock settles in the first seconds (the sink fills its buffer).
    LoadedRecorder::runFor(3000);
    ASSERT_TRUE(QFile(log).size() > 0) << "the content program draws nothing";

    s_recorder->publish(settings);
    s_recorder->startScreen();
    ASSERT_TRUE(s_recorder->startRecording());
    LoadedRecorder::runFor(12000);
    s_recorder->stopRecording();
    s_recorder->stopScreen();

    QProcess analyse;
    analyse.start(
        QStringLiteral(KS_CAPTURE_ANALYZE_PATH),
        {QStringLiteral("--file"), s_recorder->outputFile(), QStringLiteral("--log"), log});
    ASSERT_TRUE(analyse.waitForFinished(120000));
    const QByteArray report = analyse.readAllStandardOutput();
    const QMap<QString, QString> figures = keyValues(report);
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
