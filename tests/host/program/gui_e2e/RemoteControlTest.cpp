// `Kestrova --start-pause|--stop|--status` against the real running program: the same
// recording the buttons make, read back with ffprobe; nothing running; another user refused
// by the socket's folder and, with the folder opened, by the peer check; garbage requests.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include "MovieFile.h"
#include "ProgramRun.h"
#include "../RemoteAnswer.h"
#include "GuiTest.h"

namespace {

// Milliseconds each client run of the program may take.
constexpr int kClientMs = 30000;
// The uid setpriv gives the client in remoteAsNobody; the program's refusal message must name it.
constexpr uid_t kNobody = 65534;

class RemoteControlTest : public GuiTest {
protected:
    // The client runs with no display but with the launched program's runtime and data folders, so
    // it finds the same socket and lock.
    QProcessEnvironment clientEnvironment(const QString& runtime) const {
        QProcessEnvironment environment = ProgramRun::without_display();
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("XDG_DATA_HOME", m_program->root() + "/data");
        return environment;
    }
    // prefix goes before the program on the command line, e.g. the setpriv call below.
    ProgramRun remote(const QString& option, const QStringList& prefix = {}) const {
        return ProgramRun::of({option}, clientEnvironment(m_program->runtimeFolder()), kClientMs,
                              prefix);
    }
    // setpriv switches to uid and gid 65534 and drops supplementary groups, leaving the client
    // none of the test user's rights.
    ProgramRun remoteAsNobody(const QString& option) const {
        return remote(option, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    // The state line of --status, e.g. "recording 00:00:03"; empty when the command failed.
    QString status() const {
        // A client that timed out or exited non-zero gives an empty string, so the startsWith
        // checks in waitFor stay false.
        const ProgramRun run = remote("--status");
        if (!run.finished || run.exitCode != 0)
            return QString();
        return RemoteAnswer::state(run.out);
    }
    // Sends raw bytes to the program's socket; returns its answer.
    QByteArray rawRequest(const QByteArray& bytes) const {
        QLocalSocket socket;
        // The same socket path the client uses: <runtime>/Kestrova/control.
        socket.connectToServer(m_program->runtimeFolder() + "/Kestrova/control");
        if (!socket.waitForConnected(5000))
            return "not connected: " + socket.errorString().toUtf8();
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        QByteArray answer;
        // Reads until the program closes the connection or 10 seconds pass with no data; the final
        // readAll picks up bytes that came with the close.
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        return answer + socket.readAll();
    }
};

TEST_F(RemoteControlTest, StartPauseStatusPauseAndStopMakeTheMovieTheButtonsMake) {
    ASSERT_TRUE(launch()) << qPrintable(m_program->errorText());
    ProgramRun run = remote("--status");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, "state: idle\n");
    EXPECT_TRUE(widget("label_hotkey_info").text.isEmpty()) << "X11 has its own hot keys";

    // Garbage changes nothing and is answered with the cause.
    EXPECT_TRUE(rawRequest("format c:\n").startsWith("error: unknown request 'format c:'"));
    // 100000 bytes with no newline exceed the program's request limit.
    EXPECT_TRUE(rawRequest(QByteArray(100000, 'x')).startsWith("error: request longer than"));
    // Bytes that are not valid UTF-8.
    EXPECT_TRUE(rawRequest(QByteArray("\xff\xfe\n", 3)).startsWith("error: unreadable request"));
    // After the three bad requests the program is still idle, and still answers.
    EXPECT_EQ(status(), "idle");
    EXPECT_TRUE(isIdle()) << qPrintable(barState());

    // The stored delay is the default three seconds: the bar counts down first.
    run = remote("--start-pause");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(RemoteAnswer::state(run.out), "counting down");
    const QString output = RemoteAnswer::output(run.out);
    // The file is named when the recording starts: under the home folder with the TZ~ prefix, as
    // with the buttons.
    EXPECT_TRUE(output.startsWith(m_program->home() + "/TZ~")) << qPrintable(run.out);
    EXPECT_TRUE(waitFor([this] { return stateText().startsWith("开始倒计时：") || isRecording(); }))
        << qPrintable(barState());

    ASSERT_TRUE(waitFor([this] { return status().startsWith("recording "); }))
        << qPrintable(barState());
    EXPECT_TRUE(isRecording()) << qPrintable(barState());
    // RemoteAnswer::seconds takes the time from the state line; at least 2 seconds are recorded
    // before pausing.
    ASSERT_TRUE(waitFor([this] { return RemoteAnswer::seconds(status()) >= 2; })) << qPrintable(barState());

    run = remote("--start-pause");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString paused = RemoteAnswer::state(run.out);
    EXPECT_TRUE(paused.startsWith("paused 00:00:0")) << qPrintable(run.out);
    // Pausing keeps the same output file.
    EXPECT_EQ(RemoteAnswer::output(run.out), output);
    ASSERT_TRUE(waitFor([this] { return isPaused(); })) << qPrintable(barState());
    QThread::msleep(2000);
    // After 2 seconds paused the whole state line, time included, is unchanged.
    EXPECT_EQ(status(), paused) << "the time stands still while paused";

    run = remote("--start-pause");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(RemoteAnswer::state(run.out).startsWith("recording ")) << qPrintable(run.out);
    // Counting resumes from the paused time: e.g. paused at 00:00:02, this waits for 4.
    ASSERT_TRUE(waitFor([&] { return RemoteAnswer::seconds(status()) >= RemoteAnswer::seconds(paused) + 2; }))
        << qPrintable(barState());

    run = remote("--stop");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(RemoteAnswer::state(run.out), "idle");
    EXPECT_EQ(RemoteAnswer::output(run.out), output) << "idle after a recording names the file it made";
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());

    ASSERT_TRUE(QFileInfo::exists(output)) << qPrintable(output);
    const MovieFile movie = MovieFile::read(output, true);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(movie.width, 1920);
    EXPECT_EQ(movie.height, 1080);
    // At least 2 seconds before the pause and 2 after it make about 4 shown; 3.0 leaves room for
    // encoder start and stop.
    EXPECT_GT(movie.seconds, 3.0);
}

// Every command fails with exit code 1, the message on stderr and nothing on stdout.
TEST_F(RemoteControlTest, WithNothingRunningEveryCommandFailsWithTheMessage) {
    QDir runtime(m_program->runtimeFolder());
    for (const char* option : {"--status", "--start-pause", "--stop"}) {
        const ProgramRun run = remote(option);
        ASSERT_TRUE(run.finished) << option;
        EXPECT_EQ(run.exitCode, 1) << option;
        EXPECT_EQ(run.err, "Kestrova: Kestrova is not running.\n") << option;
        EXPECT_TRUE(run.out.isEmpty()) << option;
    }
    // What a killed program leaves: its socket file and its lock naming a dead process.
    ASSERT_TRUE(runtime.mkpath("Kestrova"));
    // An empty regular file at the socket path, which nothing listens on.
    QFile socket(runtime.filePath("Kestrova/control"));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();
    QFile lock(runtime.filePath("Kestrova.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\nKestrova\nlocalhost\n");
    lock.close();
    // The leftovers still give "not running" with exit code 1.
    const ProgramRun run = remote("--status");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Kestrova: Kestrova is not running.\n");
}

TEST_F(RemoteControlTest, AnotherUserIsKeptOutByTheFolderAndThenByThePeerCheck) {
    // setpriv can only change the uid when the test runs as root.
    if (::getuid() != 0)
        GTEST_SKIP() << "running a client as another user needs root";
    ASSERT_TRUE(launch()) << qPrintable(m_program->errorText());
    ASSERT_EQ(remote("--start-pause").exitCode, 0);
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());

    // Everything on the way is open to the other user except the socket's own folder, and the
    // socket file itself is opened too: only the folder's 0700 stands in the way.
    const QString folder = m_program->runtimeFolder() + "/Kestrova";
    const QString socket = folder + "/control";
    // Each folder from the runtime folder up to, but not including, root gets execute for group
    // and others (0011) if others lack it; the other mode bits are kept through the 07777 mask.
    for (QDir up(m_program->runtimeFolder()); !up.isRoot(); up.cdUp()) {
        struct stat info {};
        const QByteArray path = QFile::encodeName(up.absolutePath());
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        if ((info.st_mode & S_IXOTH) == 0) {
            ASSERT_EQ(::chmod(path.constData(), (info.st_mode & 07777) | 0011), 0) << path.data();
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(socket).constData(), 0777), 0);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The program made its socket folder 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    ProgramRun run = remoteAsNobody("--stop");
    ASSERT_TRUE(run.finished);
    // Exit code 3 with "cannot be reached": the client could not connect through the folder.
    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.err.contains("cannot be reached")) << qPrintable(run.err);
    EXPECT_TRUE(isRecording()) << "a stop from another user went through the folder";

    // With the folder opened as well, the program itself refuses the peer by its user id.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    run = remoteAsNobody("--stop");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.err.contains("only the user who runs Kestrova may control it"))
        << qPrintable(run.err);
    EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
    // Gives a stop that got through time to take effect before checking.
    QThread::msleep(500);
    EXPECT_TRUE(isRecording()) << "a stop from another user went through the peer check";
    // The program logs each refused peer with its uid.
    EXPECT_TRUE(m_program->errorText().contains(
        QString("remote control: refused a connection from uid %1").arg(kNobody)));

    // After the refusals the owner's own stop still works.
    run = remote("--stop");
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(RemoteAnswer::state(run.out), "idle");
    ASSERT_TRUE(waitFor([this] { return isIdle(); })) << qPrintable(barState());
}

}  // namespace
