// Streams that meet a hostile server, with the real program on a private X server, a private
// PulseAudio playing a tone and nginx-rtmp: a server that stops reading, one that crashes and
// comes back (with a file written beside the stream), one that accepts and never answers, one
// that refuses the publish; the stream key never shows; and system sound at the rates sound
// servers really run at. What the server and the files hold is read back with ffprobe.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "MovieFile.h"
#include "ProgramRun.h"
#include "ProgramServers.h"
#include "RtmpServer.h"
#include "RunningProgram.h"

namespace {

constexpr int kRunLimitMs = 150000;

QString data_folder() {
    return qEnvironmentVariable("KESTROVA_TEST_ROOT") + "/data/Kestrova";
}

QString settings_file() {
    return data_folder() + "/Kestrova3.5.6.ini";
}

// Everything the program wrote to its log files.
QString log_text() {
    QString text;
    QDirIterator it(data_folder() + "/log", {"*.log"}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void clear_logs() {
    QDir(data_folder() + "/log").removeRecursively();
}

// What nginx recorded for a stream name: one file per publish, oldest first.
QList<MovieFile> held(const RtmpServer& server, const QString& name) {
    QStringList files;
    QDirIterator it(server.recordings(), {name + "*.flv"}, QDir::Files);
    while (it.hasNext())
        files << it.next();
    QList<MovieFile> movies;
    for (const QString& file : files)
        movies << MovieFile::read(file);
    std::sort(movies.begin(), movies.end(), [](const MovieFile& a, const MovieFile& b) {
        return a.startSeconds < b.startSeconds;
    });
    return movies;
}

bool wait_for_recording(const RtmpServer& server, const QString& name, QProcess& program) {
    for (int i = 0; i < 300; ++i) {
        QDirIterator it(server.recordings(), {name + "*.flv"}, QDir::Files);
        if (it.hasNext() && QFileInfo(it.next()).size() > 0)
            return true;
        if (program.waitForFinished(100))
            return false;
    }
    return false;
}

class LiveResilienceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A steady tone into the system sound and another into the microphone.
        s_servers = std::make_unique<ProgramServers>(
            PulseServer::Options{48000, PulseServer::Microphone::Sink, 440, true});
    }
    static void TearDownTestSuite() { s_servers.reset(); }
    void SetUp() override {
        ASSERT_EQ(s_servers->failure(), QString());
        clear_logs();
    }

    static QProcessEnvironment on_display(const PulseServer& sound) {
        return s_servers->environment(sound);
    }
    static QProcessEnvironment on_display() { return s_servers->environment(); }

    QTemporaryDir m_out;
    static std::unique_ptr<ProgramServers> s_servers;
};

std::unique_ptr<ProgramServers> LiveResilienceTest::s_servers;

// nginx's worker stops (SIGSTOP) 20 s of a 30 s stream: its socket buffers fill, the writes make
// no progress, the program notices, reports, tries again and streams on once it is back.
TEST_F(LiveResilienceTest, AStalledServerIsNoticedAndTheStreamGoesOnWhenItIsBack) {
    RtmpServer server;
    ASSERT_TRUE(server.running());
    RunningProgram program(
        {"--record", "--duration", "30", "--live", server.url(), "--key", "stall"}, on_display());
    ASSERT_TRUE(wait_for_recording(server, "stall", program.process()));
    const qint64 worker = server.workerPid();
    ASSERT_GT(worker, 0);
    ::kill(static_cast<pid_t>(worker), SIGSTOP);
    program.process().waitForFinished(20000);
    ::kill(static_cast<pid_t>(worker), SIGCONT);
    const ProgramRun run = program.finish(kRunLimitMs);
    server.stop();
    ASSERT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("connected again")) << run.err.toStdString();
    const QString log = log_text();
    EXPECT_TRUE(log.contains("直播服务器没有响应") || log.contains("直播连接中断"))
        << "not noticed";
    EXPECT_TRUE(log.contains("直播已重新连接"));

    const QList<MovieFile> pieces = held(server, "stall");
    ASSERT_GE(pieces.size(), 2) << "no second publish after the stall";
    double total = 0;
    for (const MovieFile& piece : pieces) {
        EXPECT_EQ(piece.videoCodec, "h264");
        total += piece.seconds - piece.startSeconds;
        std::printf("server holds %.1f .. %.1f s\n", piece.startSeconds, piece.seconds);
    }
    // Timestamps go on: the piece after the stall starts where the recording then was, and the
    // stream went on in it (on a loaded machine the recording's own time falls behind the
    // clock, so no figure of wall time is asserted).
    EXPECT_GT(pieces.last().startSeconds, pieces.first().seconds - 1.0);
    EXPECT_GT(pieces.last().seconds, pieces.last().startSeconds + 1.0);
    std::printf("stall: the server holds %.1f s of 30 in %d pieces\n", total, int(pieces.size()));
}

// nginx is killed mid-stream and started again 5 s later, while a file is written beside the
// stream: the file is whole, the stream comes back on the restarted server.
TEST_F(LiveResilienceTest, AFileBesideTheStreamIsWholeWhenTheServerCrashesAndComesBack) {
    RtmpServer server;
    ASSERT_TRUE(server.running());
    const QString path = m_out.filePath("beside.mp4");
    RunningProgram program({"--record", "--duration", "20", "--output", path, "--live",
                            server.url(), "--key", "beside"},
                           on_display());
    ASSERT_TRUE(wait_for_recording(server, "beside", program.process()));
    program.process().waitForFinished(3000);
    server.kill_hard();
    program.process().waitForFinished(5000);
    ASSERT_TRUE(server.start());
    const ProgramRun run = program.finish(kRunLimitMs);
    server.stop();
    ASSERT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("saved: " + path)) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("streamed: ")) << run.out.toStdString();

    const MovieFile file = MovieFile::read(path, true);
    EXPECT_EQ(file.videoCodec, "h264");
    EXPECT_EQ(file.audioCodec, "aac");
    EXPECT_GT(file.meanVolumeDb, -30.0) << "the tone is missing";
    const QList<MovieFile> pieces = held(server, "beside");
    ASSERT_GE(pieces.size(), 2) << "the stream did not come back";
    EXPECT_GT(pieces.last().startSeconds, pieces.first().seconds - 1.0);
    // The file went on through the crash: it holds at least all the stream carried, from before
    // the crash to after the restart, and the recording's full length.
    EXPECT_GE(file.seconds, pieces.last().seconds - 0.5) << "the file stopped with the server";
    EXPECT_GT(file.seconds, 10.0) << "a recording of 20 s";
    std::printf("crash: file %.2f s (%.1f dB); the server holds %.1f .. %.1f s after the restart\n",
                file.seconds, file.meanVolumeDb, pieces.last().startSeconds, pieces.last().seconds);
}

// A listener that accepts the connection and never says a word: nothing was ever streamed, so
// the recording did not start (3), whether the run ends before the connect bound or after it.
TEST_F(LiveResilienceTest, AServerThatNeverAnswersMeansTheRecordingDidNotStart) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(silent.serverPort());
    for (const char* seconds : {"3", "13"}) {
        const ProgramRun run =
            ProgramRun::of({"--record", "--duration", seconds, "--live", url, "--key", "quiet"},
                           on_display(), kRunLimitMs);
        ASSERT_TRUE(run.finished) << "hung";
        EXPECT_EQ(run.exitCode, 3) << seconds << " s: " << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("streamed:")) << run.out.toStdString();
    }
}

// nginx knows no application "nosuchapp": the publish is refused, and said so.
TEST_F(LiveResilienceTest, ARefusedPublishIsReportedAsRefused) {
    RtmpServer server;
    ASSERT_TRUE(server.running());
    QString url = server.url();
    url.replace("/live", "/nosuchapp");
    const ProgramRun run =
        ProgramRun::of({"--record", "--duration", "3", "--live", url, "--key", "refused"},
                       on_display(), kRunLimitMs);
    ASSERT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("拒绝")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("帧率过高")) << run.err.toStdString();
}

// The key after an address without an application path, and after a full one: never in the
// log, the printout or stderr.
TEST_F(LiveResilienceTest, TheStreamKeyNeverShows) {
    RtmpServer server;
    ASSERT_TRUE(server.running());
    QString bare = server.url();
    bare.chop(QStringLiteral("/live").size());
    const QString key = QStringLiteral("K3Y-S3CRET-7");
    for (const QString& url : {bare, server.url()}) {
        clear_logs();
        const ProgramRun run =
            ProgramRun::of({"--record", "--duration", "2", "--live", url, "--key", key},
                           on_display(), kRunLimitMs);
        ASSERT_TRUE(run.finished) << "hung";
        EXPECT_FALSE(run.out.contains(key)) << run.out.toStdString();
        EXPECT_FALSE(run.err.contains(key)) << run.err.toStdString();
        const QString log = log_text();
        EXPECT_FALSE(log.isEmpty());
        EXPECT_FALSE(log.contains(key)) << url.toStdString();
    }
}

struct RateCase {
    const char* name;
    int sinkRate;
    int stored;  // SYS_HOOK_FREQ in the settings before the run; 0: none
};

class SinkRateTest : public LiveResilienceTest, public ::testing::WithParamInterface<RateCase> {};

// A tone plays into the default sink at the row's rate: the movie has it, and the settings never
// keep a rate the encoder cannot take.
TEST_P(SinkRateTest, TheSystemSoundIsRecorded) {
    const RateCase& row = GetParam();
    PulseServer sound(PulseServer::Options{row.sinkRate, PulseServer::Microphone::Sink, 440, true});
    ASSERT_TRUE(sound.running());
    {
        QSettings settings(settings_file(), QSettings::IniFormat);
        if (row.stored)
            settings.setValue("SYS_HOOK_FREQ", row.stored);
        else
            settings.remove("SYS_HOOK_FREQ");
    }
    const QString path = m_out.filePath(QStringLiteral("%1.mp4").arg(row.name));
    const ProgramRun run = ProgramRun::of({"--record", "--duration", "3", "--output", path},
                                          on_display(sound), kRunLimitMs);
    ASSERT_TRUE(run.finished) << "hung";
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const MovieFile movie = MovieFile::read(path, true);
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_GT(movie.seconds, 1.0);
    EXPECT_GT(movie.meanVolumeDb, -30.0) << "no sound at " << row.sinkRate;
    const int kept =
        QSettings(settings_file(), QSettings::IniFormat).value("SYS_HOOK_FREQ").toInt();
    EXPECT_TRUE(kept == 0 || (kept <= 96000 && kept >= 7350)) << kept;
    std::printf("%s: %.2f s, %.1f dB, SYS_HOOK_FREQ now %d\n", row.name, movie.seconds,
                movie.meanVolumeDb, kept);
}

INSTANTIATE_TEST_SUITE_P(Rates, SinkRateTest,
                         ::testing::Values(RateCase{"sink44100", 44100, 0},
                                           RateCase{"sink96000", 96000, 0},
                                           RateCase{"sink192000", 192000, 0},
                                           RateCase{"stored192000", 192000, 192000},
                                           RateCase{"stored1", 48000, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
