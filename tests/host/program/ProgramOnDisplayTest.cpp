// The real program on a private X server with a full plug-in tree: the real services, skin and
// preview, and fixtures for the widgets and the pipeline that are not built yet. Drives it the
// way a user does (clicks on the title bar's buttons) and reads back its files.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "ProgramFiles.h"
#include "ToolRun.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

namespace {

QString app_dir() {
    return qEnvironmentVariable("KESTROVA_APP_DIR");
}

// Creates the folder if needed and copies from into folder/name.so. QFile::copy fails when the
// target already exists, so each name can be placed only once per tree.
bool copy_into(const QString& from, const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    return QFile::copy(from, folder + '/' + name + ".so");
}

// Runs a command to its end (bounded) and returns its standard output.
QString run(const QString& program, const QStringList& arguments, const QString& display) {
    return runTool(program, arguments, display, 10000);
}

// The conditions ask other processes (xdotool, /proc): checked every 50 ms.
bool wait_for(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return waitUntil(condition, timeoutMs, 50);
}

// One program tree, its data folders and one running Kestrova on a display. The program is
// killed by its PID when the object goes.
class ProgramOnDisplay {
public:
    // Builds a complete plug-in tree under the temporary root. The real services go into
    // app/tzbase, and the real skin and view into app/ui. One fixture library is copied under each
    // widget name, and another under each pipeline name. m_ok stays true only if every copy
    // succeeded.
    explicit ProgramOnDisplay(const QString& display) : m_display(display) {
        const QString app = m_root.filePath("app");
        for (const char* name : {"TZConfig", "TZCommon", "TZLog"})
            m_ok &= copy_into(app_dir() + "/tzbase/" + name + ".so", app + "/tzbase", name);
        for (const char* name : {"TZSkin", "TZGraphicsView"})
            m_ok &= copy_into(app_dir() + "/ui/" + name + ".so", app + "/ui", name);
        // KESTROVA_FIXTURE_DIR is a string literal given at build time; it is joined to "/" by
        // literal concatenation.
        const QString fixtures = QStringLiteral(KESTROVA_FIXTURE_DIR "/");
        for (const char* name : {"KSControlBar", "KSStateBar", "KSVoiceControl", "KSSettingWidget"})
            m_ok &= copy_into(fixtures + "RecordingWidget.so", app + "/ui", name);
        for (const char* name : {"KSEncode", "KSMixVideo", "KSMixAudio"})
            m_ok &= copy_into(fixtures + "RecordingCapture.so", app + "/kestrova", name);
        m_ok &= copy_into(fixtures + "RecordingBase.so", app + "/kestrova", "KSNetWork");
        for (const char* folder : {"data", "work", "runtime"})
            QDir(m_root.path()).mkpath(folder);
        // Leaves the runtime folder readable, writable and searchable by its owner only, the 0700
        // mode the XDG base directory rules ask of XDG_RUNTIME_DIR.
        QFile::setPermissions(m_root.filePath("runtime"), QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
    }

    // Both processes get SIGKILL, so neither runs its exit sequence. Each is awaited for up to 5 s
    // before m_root and its files are removed.
    ~ProgramOnDisplay() {
        for (QProcess* process : {&m_process, &m_second}) {
            if (process->state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
                process->waitForFinished(5000);
            }
        }
    }

    bool ready() const { return m_ok; }

    // Used for both the first and the second start. It sets the private display, the xcb platform,
    // this tree as the plug-in root and the fixtures' journal file. It also points the data and
    // runtime folders into the temporary root, so what the program writes under them lands there.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("KESTROVA_PLUGIN_ROOT", m_root.filePath("app"));
        env.insert("KESTROVA_FIXTURE_JOURNAL", m_root.filePath("journal.txt"));
        env.insert("XDG_DATA_HOME", m_root.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
        return env;
    }

    // Does not wait for a window, and the result of waitForStarted is not checked. Callers poll
    // window_id() for the window themselves.
    void start() {
        m_process.setProcessEnvironment(environment());
        m_process.setWorkingDirectory(work_dir());
        m_process.start(app_dir() + "/Kestrova", {});
        m_process.waitForStarted(10000);
    }

    // The second start of the program, run to its end; returns its exit code (-1 on a crash,
    // -2 when it did not end). Its box is answered with the Return key, as a user would.
    int run_second() {
        m_second.setProcessEnvironment(environment());
        m_second.setWorkingDirectory(work_dir());
        m_second.start(app_dir() + "/Kestrova", {});
        QString box;
        // Polls until a visible window titled exactly "Kestrova [Ombrel]" appears, or until the
        // second process has ended without one. The first id that xdotool prints is used.
        wait_for([&] {
            box = run("xdotool", {"search", "--onlyvisible", "--name", "^Kestrova \\[Ombrel\\]$"},
                      m_display)
                      .section('\n', 0, 0)
                      .trimmed();
            return !box.isEmpty() || m_second.state() == QProcess::NotRunning;
        });
        // When no box appeared no key is sent, and only the exit status is reported.
        if (!box.isEmpty()) {
            run("xdotool", {"windowfocus", "--sync", box}, m_display);
            run("xdotool", {"key", "--window", box, "Return"}, m_display);
        }
        if (!m_second.waitForFinished(20000))
            return -2;
        // Returns the exit code of a normal end, or -1 after a crash.
        return m_second.exitStatus() == QProcess::NormalExit ? m_second.exitCode() : -1;
    }

    QProcess& process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    QString work_dir() const { return m_root.filePath("work"); }
    QString ini_file() const { return m_root.filePath("data/Kestrova/Kestrova3.5.6.ini"); }

    QString log_text() const { return program_log(m_root.filePath("data")); }

    // Each line is one event written by a fixture library. The list is empty while no fixture has
    // written the file yet.
    QStringList journal() const {
        QFile file(m_root.filePath("journal.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The skinned main window's X id, once it is visible.
    QString window_id() const {
        return run("xdotool", {"search", "--onlyvisible", "--name", "^Kestrova$"}, m_display)
            .section('\n', 0, 0)
            .trimmed();
    }

    // Parses the KEY=value lines of xdotool's --shell output. A missing key stays 0, and an empty
    // rectangle means no window was found.
    QRect window_geometry() const {
        const QString id = window_id();
        if (id.isEmpty())
            return {};
        const QString out = run("xdotool", {"getwindowgeometry", "--shell", id}, m_display);
        int x = 0, y = 0, w = 0, h = 0;
        for (const QString& line : out.split('\n')) {
            const QString value = line.section('=', 1);
            if (line.startsWith("X="))
                x = value.toInt();
            if (line.startsWith("Y="))
                y = value.toInt();
            if (line.startsWith("WIDTH="))
                w = value.toInt();
            if (line.startsWith("HEIGHT="))
                h = value.toInt();
        }
        return QRect(x, y, w, h);
    }

    // Clicks a title-bar button: 0 close, 1 maximise, 2 minimise, counted from the right. The
    // bar is 38 pixels high inside a 5-pixel shadow, its buttons 32 wide with 5 pixels of margin.
    void click_title_button(int fromRight) const {
        const QRect g = window_geometry();
        // The x position is the right edge, minus 5 for the shadow, 5 for the margin and 16 for
        // half a button, minus 32 per button to the left. With right() at 1919 this gives 1893 for
        // close, 1861 for maximise and 1829 for minimise.
        const int x = g.right() - 5 - 5 - 16 - 32 * fromRight;
        // The y position is the top, plus 5 for the shadow, plus 19 for half of the 38-pixel bar:
        // the bar's vertical middle.
        const int y = g.top() + 5 + 19;
        // --sync makes xdotool wait until the pointer has arrived, so the click lands on the
        // computed point.
        run("xdotool", {"mousemove", "--sync", QString::number(x), QString::number(y)}, m_display);
        run("xdotool", {"click", "1"}, m_display);
    }

    bool running() { return m_process.state() == QProcess::Running; }

    bool ends_within(int ms) { return m_process.waitForFinished(ms); }

private:
    QString m_display;
    // Declared before both processes, so it is destroyed after them, and the tree outlives any
    // process still using it.
    QTemporaryDir m_root;
    QProcess m_process;
    QProcess m_second;
    bool m_ok = true;
};

// CPU time of a process in clock ticks, from /proc/<pid>/stat (utime + stime).
long long cpu_ticks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // QList::value returns 0 for a missing index, so a short line counts as zero ticks. An
    // unreadable stat file, as for an ended process, gives -1 instead.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

class ProgramOnDisplayTest : public ::testing::Test {
protected:
    // Skips unless the real services and UI libraries are built. It then needs a running Xvfb, and
    // builds a fresh program tree for every test.
    void SetUp() override {
        for (const char* name : {"tzbase/TZConfig.so", "tzbase/TZCommon.so", "tzbase/TZLog.so",
                                 "ui/TZSkin.so", "ui/TZGraphicsView.so"})
            if (!QFile::exists(app_dir() + '/' + name))
                GTEST_SKIP() << name << " is not built";
        ASSERT_TRUE(m_x.started()) << "Xvfb did not start";
        m_program = std::make_unique<ProgramOnDisplay>(QString::fromStdString(m_x.display()));
        ASSERT_TRUE(m_program->ready());
    }

    bool start_and_wait_for_window() {
        m_program->start();
        // Returns whether the main window became visible within the 20 s default of wait_for.
        return wait_for([this] { return !m_program->window_id().isEmpty(); });
    }

    // Declared before m_program, so the program is killed before the X server goes away.
    XvfbServer m_x;
    std::unique_ptr<ProgramOnDisplay> m_program;
};

}  // namespace

TEST_F(ProgramOnDisplayTest, SecondInstanceIsRefusedWhileTheFirstRunsOn) {
    QElapsedTimer launch;
    launch.start();
    ASSERT_TRUE(start_and_wait_for_window());
    const qint64 startUpMs = launch.elapsed();

    // Figures for the record, not checked: the machine is shared.
    const long long before = cpu_ticks(m_program->pid());
    QThread::sleep(10);
    const long long after = cpu_ticks(m_program->pid());
    std::printf("start-up (launch to window shown): %lld ms\n", static_cast<long long>(startUpMs));
    // Converts ticks to a percentage: the tick difference divided by clock ticks per second gives
    // CPU seconds, divided again by the 10 s window. For example, 50 ticks at 100 per second is
    // 0.5 s, or 5 %.
    std::printf("idle CPU over 10 s: %.2f %%\n",
                100.0 * (after - before) / sysconf(_SC_CLK_TCK) / 10.0);

    // The second start must end with 0 after its box is answered, while the first instance keeps
    // running and keeps its window.
    EXPECT_EQ(m_program->run_second(), 0);
    EXPECT_TRUE(m_program->running());
    EXPECT_FALSE(m_program->window_id().isEmpty());
}

TEST_F(ProgramOnDisplayTest, StoredMiniModeOpensBottomRightWithItsLogLines) {
    QDir().mkpath(QFileInfo(m_program->ini_file()).path());
    {
        // The QSettings object lives only in this block, so its destructor writes MiniMode to the
        // file before the program starts.
        QSettings ini(m_program->ini_file(), QSettings::IniFormat);
        ini.setValue("MiniMode", true);
    }
    ASSERT_TRUE(start_and_wait_for_window());

    EXPECT_TRUE(wait_for([this] {
        // 1160 + 760 = 1920 and 882 + 198 = 1080, so the mini window's right and bottom edges must
        // meet at that point.
        return m_program->window_geometry() == QRect(1160, 882, 760, 198);
    })) << m_program->window_geometry().x()
        << ',' << m_program->window_geometry().y() << ' ' << m_program->window_geometry().width()
        << 'x' << m_program->window_geometry().height();
    const QString log = m_program->log_text();
    // The stored value must appear in the log before the switch to mini mode.
    const int stored = log.indexOf("MiniMode is 1");
    EXPECT_NE(stored, -1) << qPrintable(log);
    EXPECT_GT(log.indexOf("change to mini mode."), stored);
    // The fixture copied as KSControlBar must have received SHOW_MINIMODE with no payload.
    EXPECT_TRUE(m_program->journal().contains("ui/KSControlBar recv SHOW_MINIMODE null"));
}

TEST_F(ProgramOnDisplayTest, MinimisingWithoutATrayKeepsItRunningClosingSavesAndEnds) {
    ASSERT_TRUE(start_and_wait_for_window());

    m_program->click_title_button(2);
    // After minimising, the program must still be alive 1.5 s later, and no fixture may have
    // received a RELEASE.
    EXPECT_FALSE(m_program->ends_within(1500));
    EXPECT_TRUE(m_program->journal().filter("RELEASE").isEmpty());

    m_program->click_title_button(0);
    ASSERT_TRUE(m_program->ends_within(20000));
    EXPECT_EQ(m_program->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program->process().exitCode(), 0);

    const QStringList journal = m_program->journal();
    // Closing must deliver exactly three WRITE_CFG events, with the settings widget served before
    // the voice control.
    EXPECT_EQ(journal.filter("recv WRITE_CFG").size(), 3);
    EXPECT_LT(journal.indexOf("ui/KSSettingWidget recv WRITE_CFG null"),
              journal.indexOf("ui/KSVoiceControl recv WRITE_CFG null"));
    const QString log = m_program->log_text();
    // The log must show the save step first, then the release step, then the closing line followed
    // by two blank lines.
    const int saving = log.indexOf("开始保存用户设置信息到本地 ...");
    const int releasing = log.indexOf("开始释放各插件模块资源 ...");
    const int done = log.indexOf("用户程序成功退出 .. \n\n\n");
    EXPECT_NE(saving, -1) << qPrintable(log);
    EXPECT_LT(saving, releasing);
    EXPECT_LT(releasing, done);
    // Settings written during the exit sequence are in the file.
    QSettings ini(m_program->ini_file(), QSettings::IniFormat);
    // Each fixture stores a "saved" key under its own module name during the exit sequence, and
    // the file must hold both.
    EXPECT_TRUE(ini.value("KSControlBar/saved").toBool());
    EXPECT_TRUE(ini.value("KSSettingWidget/saved").toBool());
}

TEST_F(ProgramOnDisplayTest, FatalSignalLeavesACrashReport) {
    ASSERT_TRUE(start_and_wait_for_window());
    const QString report = m_program->work_dir() + "/core.dmp";
    {
        QFile old(report);  // an earlier report is overwritten, not appended to
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // This content must be gone after the crash, which shows the report file is rewritten from
        // the start.
        old.write("old report\n");
    }

    ::kill(static_cast<pid_t>(m_program->pid()), SIGSEGV);
    ASSERT_TRUE(m_program->ends_within(20000));

    // The program must die from the signal, yet leave a report that opens with the signal number
    // and name and closes with "end of report".
    EXPECT_EQ(m_program->process().exitStatus(), QProcess::CrashExit);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("Kestrova crash report\nsignal: 11 (SIGSEGV)\n"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("\nthread: ")) << qPrintable(text);
    EXPECT_TRUE(text.contains("\nbacktrace:\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Kestrova")) << qPrintable(text);
    EXPECT_FALSE(text.contains("old report"));
    EXPECT_TRUE(text.endsWith("end of report\n")) << qPrintable(text);
}
