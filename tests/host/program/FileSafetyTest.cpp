// A recording is never lost and never misreported: the real program on a private X server and
// sound server, killed, signalled, cut off from its display, filling a small disk, fed by a
// bursty microphone, asked to write over files. Every file is read back with ffprobe.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "MovieFile.h"
#include "ProgramRun.h"
#include "ProgramServers.h"
#include "RunningProgram.h"

namespace {

// Bound for each run that ProgramRun::of waits out. The runs started that way here record for 8 s
// at most.
constexpr int kRunLimitMs = 120000;

QString program() {
    return qEnvironmentVariable("KESTROVA_APP_DIR") + "/Kestrova";
}

// The top-level boxes of an MP4 ("ftyp", "moov", "mdat", ... ): an ordinary movie has one moov
// and no moof; a fragmented one has moof boxes.
QStringList boxes_of(const QString& path) {
    // Walks the top-level boxes. Each box starts with a 4-byte big-endian size that covers the
    // whole box, then a 4-byte type, and the next box begins that many bytes later. A file that
    // cannot be opened gives an empty list.
    QFile file(path);
    QStringList names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    qint64 at = 0;
    // A box header needs 8 bytes, so a tail shorter than that ends the walk.
    while (at + 8 <= file.size()) {
        file.seek(at);
        // Sixteen bytes are read so that a 64-bit size, when present, is at hand in bytes 8 to 15.
        // Near the end of the file fewer may come back.
        const QByteArray head = file.read(16);
        // For example, the bytes 00 00 00 18 followed by a type make a box of 24 bytes, so the
        // next header is read 24 bytes further on.
        quint64 size = (quint64(quint8(head[0])) << 24) | (quint8(head[1]) << 16) |
                       (quint8(head[2]) << 8) | quint8(head[3]);
        // A size of 1 means the real size is the 64-bit big-endian value after the type. Without
        // all 16 bytes the 1 stays, and the walk stops below.
        if (size == 1 && head.size() == 16) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | quint8(head[i]);
        }
        // The name is taken before the size check, so a last box whose size field is under 8 is
        // still listed.
        names << QString::fromLatin1(head.mid(4, 4));
        // Stepping by a size under 8 would land inside or before this header, so the walk stops.
        // That also covers 0, which in MP4 means the box runs to the end of the file.
        if (size < 8)
            break;
        at += qint64(size);
    }
    return names;
}

// One set of servers serves the whole suite. Each test writes into its own temporary folder m_out,
// which is removed with the test.
class FileSafetyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The servers are started once before the first test and torn down after the last.
        s_servers = std::make_unique<ProgramServers>();  // a steady microphone
    }
    static void TearDownTestSuite() { s_servers.reset(); }
    // A failure reported by the servers stops each test here, before any program is started.
    void SetUp() override { ASSERT_EQ(s_servers->failure(), QString()); }

    static QProcessEnvironment on_display() { return s_servers->environment(); }
    // A part of the screen: two shared cores must keep up with the encoding, or the file falls
    // behind the clock for reasons these tests are not about.
    static QStringList record(int seconds, const QString& path) {
        // The area is 640×360 from the screen's top-left corner.
        return {"--record", "--duration", QString::number(seconds), "--output", path,
                "--area",   "0,0,640,360"};
    }

    QTemporaryDir m_out;
    static std::unique_ptr<ProgramServers> s_servers;
};

std::unique_ptr<ProgramServers> FileSafetyTest::s_servers;

// --- kill -9 -----------------------------------------------------------------------------------

class KilledRecordingTest : public FileSafetyTest,
                            public ::testing::WithParamInterface<const char*> {};

// The kill comes at a random moment, so each run cuts the file at a different point. The loss is
// measured against the time since the output file first appeared, not since the process started.
TEST_P(KilledRecordingTest, KeepsAllButTheLastSecondAndIsRepairedAtTheNextStart) {
    const QString path = m_out.filePath(QStringLiteral("killed.%1").arg(GetParam()));
    // A moment anywhere between 3 and 9 s into the recording.
    const int killAfterMs = 3000 + int(QRandomGenerator::global()->bounded(6000));
    double recordedSeconds = 0;
    {
        // The block destroys the RunningProgram once the killed process has been waited for,
        // before the file is read.
        RunningProgram run(record(60, path), on_display());
        ASSERT_TRUE(run.wait_for_file(path)) << run.err().toStdString();
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(killAfterMs);
        recordedSeconds = clock.elapsed() / 1000.0;
        ::kill(run.pid(), SIGKILL);
        run.wait(10000);
    }
    // Playable as it was left ...
    const double left = MovieFile::read(path).seconds;
    // ... and made an ordinary file by the next start.
    const ProgramRun recover = ProgramRun::of({"--recover"}, on_display(), kRunLimitMs);
    EXPECT_EQ(recover.exitCode, 0) << recover.err.toStdString();
    EXPECT_TRUE(recover.out.contains("recovered: " + path)) << recover.out.toStdString();
    const MovieFile movie = MovieFile::read(path);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    // The box check applies to MP4 only. For flv only the codecs and the length are checked.
    if (QString::fromLatin1(GetParam()) == "mp4") {
        const QStringList boxes = boxes_of(path);
        EXPECT_TRUE(boxes.contains("moov") && !boxes.contains("moof"))
            << boxes.join(' ').toStdString();
    }
    // For example, a kill after 5.20 s and a repaired file of 4.10 s give 1.10 s lost, within the
    // 1.5 s allowed.
    const double lost = recordedSeconds - movie.seconds;
    std::printf(
        "%s: killed after %.2f s; the file held %.2f s as left, %.2f s repaired: %.2f s "
        "lost\n",
        GetParam(), recordedSeconds, left, movie.seconds, lost);
    EXPECT_LE(lost, 1.5);
    EXPECT_GT(left, 0.0);
    // Nothing is left to repair.
    const ProgramRun again = ProgramRun::of({"--recover"}, on_display(), kRunLimitMs);
    EXPECT_TRUE(again.out.contains("no interrupted recording")) << again.out.toStdString();
}

// Each container runs as its own instance of the killed-recording test.
INSTANTIATE_TEST_SUITE_P(Containers, KilledRecordingTest, ::testing::Values("mp4", "flv"));

// No --recover is given here. An ordinary recording start must repair the killed file and name it
// on stderr.
TEST_F(FileSafetyTest, TheNextStartRepairsAKilledRecordingAndSaysSo) {
    const QString killed = m_out.filePath("first.mp4");
    {
        RunningProgram run(record(60, killed), on_display());
        ASSERT_TRUE(run.wait_for_file(killed)) << run.err().toStdString();
        QThread::msleep(4000);
        ::kill(run.pid(), SIGKILL);
        run.wait(10000);
    }
    // The killed MP4 must still be fragmented, so that the later absence of moof boxes shows the
    // repair.
    ASSERT_TRUE(boxes_of(killed).contains("moof"));
    const ProgramRun next =
        ProgramRun::of(record(2, m_out.filePath("second.mp4")), on_display(), kRunLimitMs);
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.err.contains(killed)) << next.err.toStdString();
    EXPECT_FALSE(boxes_of(killed).contains("moof")) << boxes_of(killed).join(' ').toStdString();
    EXPECT_GT(MovieFile::read(killed).seconds, 0.5);
}

// --- signals -----------------------------------------------------------------------------------

struct SignalCase {
    const char* name;
    int number;
};

class SignalledRecordingTest : public FileSafetyTest,
                               public ::testing::WithParamInterface<SignalCase> {};

// The program must end as if the stop button had been pressed: the file is finished as an ordinary
// MP4 with moov and "saved:" is printed. The exit status is 128 plus the signal number, e.g. 143
// for SIGTERM (15).
TEST_P(SignalledRecordingTest, StopsAsTheStopButtonAndFinishesTheFile) {
    const SignalCase& row = GetParam();
    const QString path = m_out.filePath(QStringLiteral("%1.mp4").arg(row.name));
    RunningProgram run(record(60, path), on_display());
    ASSERT_TRUE(run.wait_for_file(path)) << run.err().toStdString();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(4000);
    const double recorded = clock.elapsed() / 1000.0;
    // Only printed: how long the program takes from the signal to its exit.
    QElapsedTimer exitClock;
    exitClock.start();
    ::kill(run.pid(), row.number);
    ASSERT_TRUE(run.wait()) << "hung";
    const double exitSeconds = exitClock.elapsed() / 1000.0;
    EXPECT_EQ(run.exit_code(), 128 + row.number) << run.err().toStdString();
    EXPECT_TRUE(run.out().contains("saved: " + path)) << run.out().toStdString();
    const QStringList boxes = boxes_of(path);
    EXPECT_TRUE(boxes.contains("moov") && !boxes.contains("moof")) << boxes.join(' ').toStdString();
    const MovieFile movie = MovieFile::read(path);
    std::printf("%s: exit %.2f s after the signal; %.2f s recorded, the file holds %.2f s\n",
                row.name, exitSeconds, recorded, movie.seconds);
    // The file may lack at most 1 s of the time measured from its appearance to the signal.
    EXPECT_GE(movie.seconds, recorded - 1.0);
}

// The name generator gives each instance the signal's name instead of an index.
INSTANTIATE_TEST_SUITE_P(Signals, SignalledRecordingTest,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a lost X server ---------------------------------------------------------------------------

TEST_F(FileSafetyTest, ALostDisplayFinishesTheFileAndEndsWithStatus4) {
    // A server of its own, so taking it away leaves the suite's display to other tests. The
    // program gets this display together with the suite's sound environment.
    auto display = std::make_unique<XvfbServer>();
    ASSERT_TRUE(display->started());
    const QString path = m_out.filePath("lost-display.mp4");
    RunningProgram run(record(60, path),
                       ProgramRun::on_x(QString::fromStdString(display->display()),
                                        s_servers->sound.environment()));
    ASSERT_TRUE(run.wait_for_file(path)) << run.err().toStdString();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(4000);
    const double recorded = clock.elapsed() / 1000.0;
    display.reset();  // the X server goes away
    ASSERT_TRUE(run.wait()) << "hung";
    // Status 4 with no "saved:" line means the recording counts as failed. Yet the file must be
    // finished with moov and hold all but 1.5 s of what was recorded.
    EXPECT_EQ(run.exit_code(), 4) << run.err().toStdString();
    EXPECT_FALSE(run.out().contains("saved:"));
    const QStringList boxes = boxes_of(path);
    EXPECT_TRUE(boxes.contains("moov") && !boxes.contains("moof")) << boxes.join(' ').toStdString();
    const MovieFile movie = MovieFile::read(path);
    std::printf("lost display: %.2f s recorded, the file holds %.2f s\n", recorded, movie.seconds);
    EXPECT_GE(movie.seconds, recorded - 1.5);
}

// --- a full disk -------------------------------------------------------------------------------

// A tmpfs of its own (the tests run as root in CI); skipped where mounting is not allowed.
class SmallDisk {
public:
    explicit SmallDisk(const QString& size) {
        // m_ok is true only when the folder exists and the mount succeeds. Where mounting is not
        // permitted it stays false, and the tests skip.
        m_ok = QDir().mkpath(m_dir.path()) &&
               ::mount("tmpfs", m_dir.path().toUtf8().constData(), "tmpfs", 0,
                       ("size=" + size).toUtf8().constData()) == 0;
    }
    // MNT_DETACH detaches even while files are still open. The destructor body runs before m_dir
    // is destroyed, so the tmpfs is gone before the folder is removed.
    ~SmallDisk() {
        if (m_ok)
            ::umount2(m_dir.path().toUtf8().constData(), MNT_DETACH);
    }
    bool mounted() const { return m_ok; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

TEST_F(FileSafetyTest, ADiskTooSmallForAMinuteIsRefusedBeforeTheStart) {
    // The program must refuse this disk before recording. It exits with status 3, as it does below
    // for an existing file or a second instance, with a message naming the mount point.
    SmallDisk disk("700k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const ProgramRun run =
        ProgramRun::of(record(5, disk.path("small.mp4")), on_display(), kRunLimitMs);
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("not enough disk space")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(disk.root())) << run.err.toStdString();
}

TEST_F(FileSafetyTest, ADiskFillingUpStopsTheRecordingWithItsFileFinished) {
    // 60 MiB is enough to start. The disk is filled 3 s into the recording.
    SmallDisk disk("60m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString path = disk.path("filling.mp4");
    RunningProgram run(record(60, path), on_display());
    ASSERT_TRUE(run.wait_for_file(path)) << run.err().toStdString();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(3000);
    // Something else takes the disk, leaving 700 KiB.
    QProcess fill;
    // df -B1 gives the free bytes, and fallocate takes all but 700 KiB. With 55 000 000 free, the
    // filler is 55 000 000 − 716 800 = 54 283 200 bytes.
    fill.start("sh", {"-c", QStringLiteral("avail=$(df -B1 --output=avail '%1' | tail -1); "
                                           "fallocate -l $((avail - 700*1024)) '%2'")
                                .arg(disk.root(), disk.path("other"))});
    fill.waitForFinished(30000);
    // filledAt is when the filler finished. The file must reach to within 2 s of it.
    const double filledAt = clock.elapsed() / 1000.0;
    ASSERT_TRUE(run.wait()) << "hung";
    const double endedAt = clock.elapsed() / 1000.0;
    // Expected: status 4 without "saved:", the disk named on stderr, and a file still readable
    // with h264 video.
    EXPECT_EQ(run.exit_code(), 4) << run.err().toStdString();
    EXPECT_FALSE(run.out().contains("saved:"));
    EXPECT_TRUE(run.err().contains(disk.root())) << run.err().toStdString();
    const MovieFile movie = MovieFile::read(path);
    EXPECT_EQ(movie.videoCodec, "h264");
    std::printf("full disk: filled at %.2f s, the program ended at %.2f s, the file holds %.2f s\n",
                filledAt, endedAt, movie.seconds);
    EXPECT_GE(movie.seconds, filledAt - 2.0);
}

// --- honest results ----------------------------------------------------------------------------

TEST_F(FileSafetyTest, ABurstyMicrophoneNeverGivesASavedShortFile) {
    // The sine source delivers its sound in bursts; the microphone is on.
    PulseServer bursty(PulseServer::sine(48000, 440));
    ASSERT_TRUE(bursty.running());
    const QString path = m_out.filePath("bursty.mp4");
    const ProgramRun run =
        ProgramRun::of(record(8, path), s_servers->environment(bursty), kRunLimitMs);
    ASSERT_TRUE(run.finished) << "hung";
    const double held = MovieFile::read(path).seconds;
    std::printf("bursty microphone: exit %d, the file holds %.2f s of 8\n", run.exitCode, held);
    // Either result is allowed. A run that prints "saved:" must exit 0 with at least 7.5 of the 8
    // s, and a run without it must end with status 4.
    if (run.out.contains("saved:")) {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_GE(held, 7.5) << "reported as saved";
    } else {
        EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    }
}

// --- outputs never replaced silently -----------------------------------------------------------

TEST_F(FileSafetyTest, AnExistingFileIsRefusedUnlessOverwriteIsGiven) {
    // A file of known bytes, which the refused run must leave as it was.
    const QString path = m_out.filePath("taken.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's own file");
    file.close();

    const ProgramRun refused = ProgramRun::of(record(2, path), on_display(), kRunLimitMs);
    EXPECT_EQ(refused.exitCode, 3) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("exists already")) << refused.err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's own file"));
    file.close();

    const ProgramRun replaced =
        ProgramRun::of(record(2, path) << "--overwrite", on_display(), kRunLimitMs);
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    EXPECT_EQ(MovieFile::read(path).videoCodec, "h264");
}

TEST_F(FileSafetyTest, TwoInstancesNeverWriteOneFile) {
    const QString path = m_out.filePath("shared.mp4");
    QTemporaryDir otherRuntime;
    RunningProgram first(record(8, path), on_display());
    ASSERT_TRUE(first.wait_for_file(path)) << first.err().toStdString();
    // Another session (its own runtime folder, so the single-instance lock does not see the
    // first), asked to replace the file.
    QProcessEnvironment env = on_display();
    env.insert("XDG_RUNTIME_DIR", otherRuntime.path());
    const ProgramRun second = ProgramRun::of(record(2, path) << "--overwrite", env, kRunLimitMs);
    // Even with --overwrite, the file in use by the first instance is refused with status 3. The
    // first instance must still finish with more than 7 of its 8 s.
    EXPECT_EQ(second.exitCode, 3) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("another recording")) << second.err.toStdString();
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.exit_code(), 0) << first.err().toStdString();
    EXPECT_GT(MovieFile::read(path).seconds, 7.0);
}

// --- long paths --------------------------------------------------------------------------------

TEST_F(FileSafetyTest, RecordsToAPathLongerThanTheRecordField) {
    // 35 Chinese characters (105 bytes) in a folder: well beyond the record's 128 bytes.
    QString name;
    // Seven code points are taken in turn from 0x5F55, each 3 bytes in UTF-8, so 35 × 3 = 105
    // bytes. The name is used both as a folder and as the file name.
    for (int i = 0; i < 35; ++i)
        name += QChar(0x5F55 + i % 7);
    const QString folder = m_out.filePath(QStringLiteral("长路径/") + name);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".mp4");
    // The two names, the ".mp4" and the folder part below m_out already come to 225 bytes before
    // the temporary folder's own path is counted.
    ASSERT_GT(path.toUtf8().size(), 250);
    const ProgramRun run = ProgramRun::of(record(2, path), on_display(), kRunLimitMs);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The "saved:" line must carry the whole long path unchanged.
    EXPECT_TRUE(run.out.contains("saved: " + path)) << run.out.toStdString();
    EXPECT_GT(MovieFile::read(path).seconds, 1.0);
}

}  // namespace
