// Scripted recordings (--record) of the real program with all its plug-ins on a private X
// server: files and streams are read back with ffprobe; failures must end with a message, the
// documented exit status and no hang.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "MovieFile.h"
#include "ProgramRun.h"
#include "ProgramServers.h"
#include "RtmpServer.h"

namespace {

// Generous: the program loads every plug-in on a shared, noisy machine; the program's own
// watchdog ends it after duration + 30 s.
constexpr int kRunLimitMs = 120000;

// Walks the folder and all its subfolders for files matching the wildcard name and returns the
// first path the iterator gives, or an empty string when nothing matches, so callers test
// isEmpty() to mean "not there yet".
QString find_file(const QString& folder, const QString& name) {
    QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// A private PulseAudio with a microphone: with the microphone switched on and none found, the
// program stops a recording by itself.
class ScriptedRecordingTest : public ::testing::Test {
protected:
    // The servers start once for the whole suite and are shared by every test in it, so a test
    // must not leave them changed for the next.
    static void SetUpTestSuite() {
        // A steady microphone: the bursty sine source starves the pacing of the recording.
        s_servers = std::make_unique<ProgramServers>();
    }
    static void TearDownTestSuite() { s_servers.reset(); }
    // A server that failed to come up fails each test with its message here, rather than letting
    // the program run without its display or sound.
    void SetUp() override { ASSERT_EQ(s_servers->failure(), QString()); }

    static QProcessEnvironment on_display() { return s_servers->environment(); }
    // Every scripted run lasts three seconds, with the caller's options after the fixed ones:
    // record({"--fps", "12"}) runs "--record --duration 3 --fps 12" on the private display.
    static ProgramRun record(const QStringList& options) {
        return ProgramRun::of(QStringList{"--record", "--duration", "3"} + options, on_display(),
                              kRunLimitMs);
    }

    // A fresh folder per test for movies and the files the failure cases plant.
    QTemporaryDir m_out;
    static std::unique_ptr<ProgramServers> s_servers;
};

// Null until SetUpTestSuite runs and again after TearDownTestSuite.
std::unique_ptr<ProgramServers> ScriptedRecordingTest::s_servers;

// One file recording: its name serves as the test's suffix and the movie's file name, its options
// follow --output, and its size is what ffprobe must read back.
struct FileCase {
    const char* name;
    QStringList options;
    int width, height;
};

class FileRecordingTest : public ScriptedRecordingTest,
                          public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileRecordingTest, SavesAThreeSecondH264AacMovie) {
    const FileCase& row = GetParam();
    // The space in "take screen.mp4" checks that a path with a space reaches the program whole and
    // comes back verbatim in the "saved:" line.
    const QString path = m_out.filePath(QStringLiteral("take %1.mp4").arg(row.name));
    const ProgramRun run = record(QStringList{"--output", path} + row.options);
    ASSERT_TRUE(run.finished) << "hung";
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("saved: " + path)) << run.out.toStdString();

    const MovieFile movie = MovieFile::read(path);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(movie.width, row.width);
    EXPECT_EQ(movie.height, row.height);
    EXPECT_GT(movie.seconds, 1.5);  // the sound path takes its time to get going
    // Twice the duration asked for: a run that kept recording past its three seconds fails here.
    EXPECT_LT(movie.seconds, 6.0);
    std::printf("%s: %.2f s\n", row.name, movie.seconds);
}

// The area row keeps its size after the program's rounding, since 640 is 20 × 32 and 360 is
// already even.
INSTANTIATE_TEST_SUITE_P(
    Sources, FileRecordingTest,
    ::testing::Values(
        FileCase{"screen", {}, 1920, 1080},
        FileCase{"area", {"--area", "320,200,640,360", "--fps", "15", "--no-audio"}, 640, 360}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole file as bytes, or an empty array when it cannot be opened, so a missing file compares
// as empty.
QByteArray contents_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ini is compared byte for byte, so the program rewriting it even with the same values counts
// as a change.
TEST_F(ScriptedRecordingTest, LeavesTheStoredSettingsAsTheUserHadThem) {
    // The user's own choices, stored before the scripted runs.
    const QString ini = qEnvironmentVariable("XDG_DATA_HOME") + "/Kestrova/Kestrova3.5.6.ini";
    // The ini's folder is made first so the settings below can be written into it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
    {
        // Its own scope makes QSettings write the file when it is destroyed, before the bytes are
        // read below.
        QSettings stored(ini, QSettings::IniFormat);
        stored.setValue("SettingWidget/dir", m_out.filePath("the user's folder"));
        stored.setValue("SettingWidget/fps", 25);
        stored.setValue("SettingWidget/format", 1);
        stored.setValue("ControlBar/isLive", false);
    }
    const QByteArray before = contents_of(ini);
    // Without this, a file that was never written would compare empty against empty and pass.
    ASSERT_FALSE(before.isEmpty());

    const ProgramRun run = record({"--output", m_out.filePath("kept.mp4"), "--fps", "12"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(contents_of(ini), before);

    // Killed in the middle, with no chance to put anything back.
    QProcess killed;
    killed.setProcessEnvironment(on_display());
    killed.start(
        qEnvironmentVariable("KESTROVA_APP_DIR") + "/Kestrova",
        {"--record", "--duration", "20", "--fps", "12", "--output", m_out.filePath("killed.mp4")});
    // Polls for up to 600 × 100 ms, about a minute, until the movie has bytes, so the kill lands
    // mid-recording; a missing file also reads as size 0.
    for (int i = 0; i < 600 && QFileInfo(m_out.filePath("killed.mp4")).size() == 0; ++i)
        killed.waitForFinished(100);
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    // The ini is read only once the killed process has gone.
    killed.waitForFinished(10000);
    EXPECT_EQ(contents_of(ini), before);
}

TEST_F(ScriptedRecordingTest, AStopBeforeTheDurationIsAFailure) {
    // No sound server: the microphone the settings switch on is missing, and the program stops
    // the recording a few seconds in, long before the 20 asked for.
    QProcessEnvironment environment = on_display();
    // Every variable the private sound server sets is dropped, then PULSE_SERVER names a socket
    // nothing listens on, so no sound server can be reached.
    for (const QString& name : s_servers->sound.environment().keys())
        environment.remove(name);
    environment.insert("PULSE_SERVER", "unix:" + m_out.filePath("no-such-server"));
    // Built by hand because record() fixes the duration at 3 and this case needs 20.
    const ProgramRun run =
        ProgramRun::of({"--record", "--duration", "20", "--output", m_out.filePath("short.mp4")},
                       environment, kRunLimitMs);
    ASSERT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("stopped after")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("saved:"));
}

TEST_F(ScriptedRecordingTest, StreamsToAnRtmpServer) {
    RtmpServer server;
    ASSERT_TRUE(server.running());
    const ProgramRun run = record({"--live", server.url(), "--key", "scripted"});
    server.stop();  // closes what nginx recorded
    ASSERT_TRUE(run.finished) << "hung";
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("streamed: " + server.url())) << run.out.toStdString();

    // The stream key "scripted" is the file-name prefix searched for, so only this stream's
    // recording matches.
    const QString received = find_file(server.recordings(), "scripted*.flv");
    ASSERT_FALSE(received.isEmpty()) << "nginx recorded nothing";
    EXPECT_EQ(MovieFile::read(received).videoCodec, "h264");
}

TEST_F(ScriptedRecordingTest, ALostStreamEndsWithStatus4) {
    RtmpServer server;
    ASSERT_TRUE(server.running());
    // A bare QProcess, not ProgramRun, so the test can act on the server while the program still
    // runs.
    QProcess program;
    program.setProcessEnvironment(on_display());
    program.start(qEnvironmentVariable("KESTROVA_APP_DIR") + "/Kestrova",
                  {"--record", "--duration", "20", "--live", server.url(), "--key", "lost"});
    // Once nginx records the stream, the recording runs; then the server goes away.
    for (int i = 0; i < 600 && find_file(server.recordings(), "lost*.flv").isEmpty(); ++i)
        program.waitForFinished(100);
    // Once a file appears, stopping the server cuts the stream long before the 20 seconds end.
    server.stop();
    const bool finished = program.waitForFinished(kRunLimitMs);
    // A hung program is killed before the assertion so it does not outlive the test.
    if (!finished)
        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(finished) << "hung";
    EXPECT_EQ(program.exitCode(), 4) << program.readAllStandardError().toStdString();
}

// One failing run: its name picks the setup in run_case, its status is the exit code expected.
struct Failure {
    const char* name;
    int status;
    const char* says;  // the message on stderr mentions this
};

class FailedRecordingTest : public ScriptedRecordingTest,
                            public ::testing::WithParamInterface<Failure> {
protected:
    // Names not matched above reach the run without a display: "no_display" uses it bare,
    // "unreachable_display" adds DISPLAY=:4093 to it.
    ProgramRun run_case(const QString& name) {
        if (name == "folder_under_a_file") {
            // An empty file named "plain" stands where the movie's folder would have to be made.
            QFile file(m_out.filePath("plain"));
            file.open(QIODevice::WriteOnly);
            return record({"--output", m_out.filePath("plain/movie.mp4")});
        }
        if (name == "output_is_a_folder") {
            // The output path is taken by a folder, so the program is given a folder where a movie
            // file should go.
            QDir(m_out.path()).mkdir("folder.mp4");
            return record({"--output", m_out.filePath("folder.mp4")});
        }
        if (name == "output_under_proc")
            return record({"--output", "/proc/kestrova-test.mp4"});
        if (name == "refused_stream")
            return record(
                {"--live", QStringLiteral("rtmp://127.0.0.1:%1/live").arg(freeLoopbackPort())});
        if (name == "area_off_the_screen")
            return record({"--output", m_out.filePath("off.mp4"), "--area", "1600,900,640,360"});
        QProcessEnvironment environment = ProgramRun::without_display();
        if (name == "unreachable_display")
            environment.insert("DISPLAY", ":4093");
        return ProgramRun::of({"--record", "--duration", "3", "--output", m_out.filePath("a.mp4")},
                              environment, kRunLimitMs);
    }
};

// Each row must end, give its status, name its cause on stderr and claim neither a saved file nor
// a stream.
TEST_P(FailedRecordingTest, EndsWithAMessageAndItsStatus) {
    const Failure& row = GetParam();
    const ProgramRun run = run_case(QString::fromLatin1(row.name));
    ASSERT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.exitCode, row.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.says))) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("saved:"));
    EXPECT_FALSE(run.out.contains("streamed:"));
}

// Only the area off the screen expects status 2; every other failure expects 3.
INSTANTIATE_TEST_SUITE_P(Cases, FailedRecordingTest,
                         ::testing::Values(Failure{"folder_under_a_file", 3, "plain"},
                                           Failure{"output_is_a_folder", 3, "not a regular file"},
                                           Failure{"output_under_proc", 3, "/proc"},
                                           Failure{"refused_stream", 3, "127.0.0.1:"},
                                           Failure{"area_off_the_screen", 2, "--area"},
                                           Failure{"no_display", 3, "DISPLAY"},
                                           Failure{"unreachable_display", 3, ":4093"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
