// Scripted recordings (--record) through the screen-cast portal on a real headless Wayland
// desktop (Sway, xdg-desktop-portal-wlr, PipeWire with pipewire-pulse), read back with FFmpeg:
// the moving counter's number must advance in the movie, the size and length must be right and
// the system sound (a tone played into pipewire-pulse's default sink) must be in it. Failures
// (a refused dialog, the stream ended from outside) must end with a message, the documented
// exit status, an intact file and no hang.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "FramePattern.h"
#include "MovieFile.h"
#include "TonePlayer.h"
#include "WaylandDesktop.h"

namespace {

constexpr int kRunLimitMs = 120000;  // the program's own watchdog ends it after duration + 30 s

struct KestrovaRun {
    bool finished = false;
    int exitCode = -1;
    QString out, err;
};

// Runs Kestrova with its settings under dataHome to its end; during(output so far) is called
// every 100 ms while it runs.
KestrovaRun record(const WaylandDesktop& desktop, const QString& dataHome,
                   const QStringList& arguments,
                   const std::function<void(const QString&)>& during = {}) {
    KestrovaRun run;
    QProcess process;
    QProcessEnvironment environment = desktop.environment();
    environment.insert("XDG_DATA_HOME", dataHome);
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("KESTROVA_APP_DIR") + "/Kestrova",
                  QStringList{"--record", "--capture", "portal"} + arguments);
    if (!process.waitForStarted(10000))
        return run;
    const QDeadlineTimer deadline(kRunLimitMs);
    while (!process.waitForFinished(100) && !deadline.hasExpired()) {
        run.out += QString::fromUtf8(process.readAllStandardOutput());
        if (during)
            during(run.out);
    }
    run.finished = process.state() == QProcess::NotRunning;
    if (!run.finished) {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out += QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// One picture of the movie at `seconds`, in grey.
QByteArray greyFrame(const QString& path, double seconds, int width, int height) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", path,
                            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ffmpeg.waitForFinished(60000);
    const QByteArray picture = ffmpeg.readAllStandardOutput();
    return picture.size() == width * height ? picture : QByteArray();
}

// The restore token the program keeps in its settings under dataHome.
QString storedToken(const QString& dataHome) {
    return QSettings(dataHome + "/Kestrova/Kestrova3.5.6.ini", QSettings::IniFormat)
        .value("ScreenItem/restoreToken")
        .toString();
}

class PortalRecordingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_out.isValid()); }

    // The movie's counter at two moments must have advanced by at least a second's worth of
    // repaints, and read back at all: the client's picture is in the movie, and it moves.
    void expectCounterMoves(const QString& path, int width, int height, int x, int y,
                            double from, double to) {
        const QByteArray early = greyFrame(path, from, width, height);
        const QByteArray late = greyFrame(path, to, width, height);
        ASSERT_FALSE(early.isEmpty());
        ASSERT_FALSE(late.isEmpty());
        const int first = FramePattern::read(early, width, x, y);
        const int second = FramePattern::read(late, width, x, y);
        ASSERT_GE(first, 0) << "no counter at " << from << " s: not the client's picture";
        ASSERT_GE(second, 0) << "no counter at " << to << " s";
        // 30 repaints a second on an idle machine; a loaded one repaints less, never none.
        EXPECT_GE(second - first, 10) << "the picture did not move: " << first << " → " << second;
    }

    QString dataHome() const { return m_out.filePath("data"); }

    QTemporaryDir m_out;
};

struct RecordCase {
    const char* name;
    QStringList options;
    int width, height;
    int counterX, counterY;  // where the counter's squares are in the movie
};

class PortalRecordCaseTest : public PortalRecordingTest,
                             public ::testing::WithParamInterface<RecordCase> {};

TEST_P(PortalRecordCaseTest, RecordsTheMovingClientAndTheSystemSound) {
    const RecordCase& row = GetParam();
    WaylandDesktop desktop;
    ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();
    qputenv("PULSE_SERVER", desktop.environment().value("PULSE_SERVER").toUtf8());
    TonePlayer tone("rec", 48000, 440.0);
    ASSERT_TRUE(tone.started());

    const QString path = m_out.filePath(QStringLiteral("%1.mp4").arg(row.name));
    const KestrovaRun run = record(desktop, dataHome(), QStringList{"--duration", "5", "--output", path} + row.options);
    ASSERT_TRUE(run.finished) << "hung";
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("saved: " + path)) << run.out.toStdString();

    const MovieFile movie = MovieFile::read(path, true);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(movie.width, row.width);
    EXPECT_EQ(movie.height, row.height);
    // As on X11, the sound path takes up to a second to get going; the movie never runs long.
    EXPECT_GT(movie.seconds, 3.5);
    EXPECT_LT(movie.seconds, 5.6);
    // A 0.5-amplitude tone is about -9 dB; silence about -91 dB.
    EXPECT_GT(movie.meanVolumeDb, -30.0) << "no system sound through pipewire-pulse";
    expectCounterMoves(path, row.width, row.height, row.counterX, row.counterY, 0.5, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Portal, PortalRecordCaseTest,
    ::testing::Values(RecordCase{"fullscreen", {}, 1920, 1080, 128, 96},
                      RecordCase{"area", {"--area", "64,64,1280,720"}, 1280, 720, 64, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalRecordingTest, AStreamEndedFromOutsideStopsTheRecordingWithAnIntactFile) {
    WaylandDesktop desktop;
    ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();
    const QString path = m_out.filePath("ended.mp4");
    QDeadlineTimer cutAt(QDeadlineTimer::Forever);
    bool cut = false;
    const KestrovaRun run = record(desktop, dataHome(), {"--duration", "12", "--output", path}, [&](const QString& out) {
        if (cut)
            return;
        // Three seconds into the recording, the desktop's cast node goes away, as when the user
        // stops sharing.
        if (cutAt.isForever() && out.contains("recording 12 s"))
            cutAt = QDeadlineTimer(3000);
        if (cutAt.isForever() || !cutAt.hasExpired())
            return;
        // One block per node, each beginning "id N, type ..."; the portal's is named after it.
        for (const QString& node : desktop.run("pw-cli", {"ls", "Node"}).split("\tid ")) {
            if (node.contains("node.name = \"xdg-desktop-portal-wlr\"")) {
                desktop.run("pw-cli", {"destroy", node.section(',', 0, 0).trimmed()});
                cut = true;
            }
        }
    });
    ASSERT_TRUE(cut) << "no screen-cast node was found to destroy";
    ASSERT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("桌面已停止共享屏幕"))) << run.err.toStdString();
    const MovieFile movie = MovieFile::read(path);
    EXPECT_EQ(movie.videoCodec, "h264") << "the file must stay readable";
    EXPECT_GT(movie.seconds, 1.5);
    EXPECT_LT(movie.seconds, 10.0) << "the recording went on after the stream ended";
}

TEST_F(PortalRecordingTest, ARefusedDialogEndsTheStartWithAMessage) {
    WaylandDesktop desktop({"--chooser"});
    ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();
    QFile answer(desktop.path("chooser-answer"));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    answer.write("cancel\n");
    answer.close();

    const QString path = m_out.filePath("refused.mp4");
    const KestrovaRun run = record(desktop, dataHome(), {"--duration", "5", "--output", path});
    ASSERT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("屏幕共享被拒绝或取消"))) << run.err.toStdString();
    EXPECT_FALSE(desktop.readFile("prompts").isEmpty()) << "the desktop was never asked";
    EXPECT_TRUE(storedToken(dataHome()).isEmpty());
}

TEST_F(PortalRecordingTest, TheRestoreTokenAvoidsASecondPrompt) {
    WaylandDesktop desktop({"--chooser"});
    ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();

    const KestrovaRun first = record(desktop, dataHome(), {"--duration", "2", "--output", m_out.filePath("1.mp4")});
    ASSERT_TRUE(first.finished) << "hung";
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_EQ(desktop.readFile("prompts").count('\n'), 1) << "the first session asks once";
    EXPECT_FALSE(desktop.readFile("logs/xdpw.log").contains("restore data available"));
    const QString firstToken = storedToken(dataHome());
    ASSERT_FALSE(firstToken.isEmpty()) << "the restore token was not stored";

    const KestrovaRun second = record(desktop, dataHome(), {"--duration", "2", "--output", m_out.filePath("2.mp4")});
    ASSERT_TRUE(second.finished) << "hung";
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(desktop.readFile("prompts").count('\n'), 1) << "the second session asked again";
    // The portal found the token the second session carried and passed its output on.
    EXPECT_EQ(desktop.readFile("logs/xdpw.log").count("restore data available"), 1);
    // The token the second session was given (the portal may hand out the same one again).
    EXPECT_FALSE(storedToken(dataHome()).isEmpty());
}

TEST_F(PortalRecordingTest, TheAreaSelectorShowsTheDesktopFromTheCastStream) {
    // The counter inside the selection, where the selector shows the desktop unveiled.
    WaylandDesktop desktop({}, 400, 400);
    ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();
    QProcess probe;
    probe.setProcessEnvironment(desktop.environment());
    probe.start(QStringLiteral(KS_SELECTOR_PROBE_PATH), {"400", "400"});
    ASSERT_TRUE(probe.waitForFinished(60000)) << "hung";
    const QString shown = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    const QRegularExpressionMatch match =
        QRegularExpression(R"(counter (-?\d+) colour (\w+))").match(shown);
    ASSERT_TRUE(match.hasMatch()) << shown.toStdString()
                                  << QString::fromUtf8(probe.readAllStandardError()).toStdString();
    EXPECT_GT(match.captured(1).toInt(), 0) << "the selector does not show the moving client";
    // The client's background (30 50 a0), not the black of a selector without a picture.
    const int colour = match.captured(2).toInt(nullptr, 16);
    EXPECT_NEAR((colour >> 16) & 0xff, 0x30, 24) << shown.toStdString();
    EXPECT_NEAR(colour & 0xff, 0xa0, 24) << shown.toStdString();
}

}  // namespace
