// The program running natively on the headless Wayland desktop (Sway, no GlobalShortcuts in
// its portal): driven with --start-pause, --stop and --status as on X11, the movie read back
// with ffprobe; its settings panel says that this desktop gives no global keys and names the
// commands to bind instead; the recording area is dragged with the desktop's mouse.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "MovieFile.h"
#include "ProgramRun.h"
#include "RemoteAnswer.h"
#include "VirtualPointer.h"
#include "WaylandDesktop.h"
#include "WidgetProbeClient.h"

namespace {

constexpr int kLaunchMs = 90000;
constexpr int kWaitMs = 30000;

bool waitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

class RemoteControlWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_files.isValid());
        ASSERT_TRUE(m_desktop.problem().isEmpty()) << m_desktop.problem().toStdString();
        QProcessEnvironment environment = m_desktop.environment();
        environment.insert("LD_PRELOAD", QStringLiteral(KESTROVA_WIDGET_PROBE_LIBRARY));
        environment.insert("KESTROVA_WIDGET_PROBE", m_files.filePath("probe"));
        environment.insert("XDG_DATA_HOME", dataHome());
        m_program.setProcessEnvironment(environment);
        m_program.setStandardOutputFile(m_files.filePath("stdout.txt"));
        m_program.setStandardErrorFile(m_files.filePath("stderr.txt"));
        m_program.start(qEnvironmentVariable("KESTROVA_APP_DIR") + "/Kestrova", {});
        ASSERT_TRUE(m_program.waitForStarted(20000));
    }

    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "program stderr:\n%s\n", qUtf8Printable(errorText().right(4000)));
        if (m_program.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
            if (!m_program.waitForFinished(10000)) {
                ::kill(static_cast<pid_t>(m_program.processId()), SIGKILL);
                m_program.waitForFinished(5000);
            }
        }
    }

    QString dataHome() const { return m_files.filePath("data"); }
    // The program starts in mini mode, as a user left it.
    void seedMiniMode() const {
        QSettings(dataHome() + "/Kestrova/Kestrova3.5.6.ini", QSettings::IniFormat)
            .setValue("MiniMode", true);
    }
    ProgramRun remote(const QString& option) const {
        QProcessEnvironment environment = m_desktop.environment();
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        return ProgramRun::of({option}, environment, 30000);
    }
    QString status() const {
        const ProgramRun run = remote("--status");
        return run.finished && run.exitCode == 0 ? RemoteAnswer::state(run.out) : QString();
    }
    QString errorText() const {
        QFile file(m_files.filePath("stderr.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QTemporaryDir m_files;
    WaylandDesktop m_desktop;
    QProcess m_program;
    WidgetProbeClient m_probe{m_files.filePath("probe")};
};

TEST_F(RemoteControlWaylandTest, RemoteControlRecordsAndThePanelNamesTheCommandsToBind) {
    ASSERT_TRUE(waitFor([this] { return status() == "idle"; }, kLaunchMs));
    EXPECT_EQ(m_program.state(), QProcess::Running);

    // Sway's portal has no GlobalShortcuts: the panel says so and names the commands.
    ASSERT_TRUE(waitFor([this] { return !m_probe.named("label_hotkey_info").text.isEmpty(); }))
        << qPrintable(errorText());
    const Widget info = m_probe.named("label_hotkey_info");
    EXPECT_TRUE(info.text.contains("这个桌面不提供全局快捷键")) << qPrintable(info.text);
    EXPECT_TRUE(info.text.contains("kestrova --start-pause")) << qPrintable(info.text);
    EXPECT_TRUE(info.text.contains("kestrova --stop")) << qPrintable(info.text);
    EXPECT_FALSE(info.hidden) << "the text must show when the panel opens";
    EXPECT_FALSE(m_probe.named("tb_hotkey").enabled) << "keys set here would never fire";
    EXPECT_TRUE(errorText().contains("hot keys: this desktop gives no global keys"));

    ProgramRun run = remote("--start-pause");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(RemoteAnswer::state(run.out), "counting down");
    const QString output = RemoteAnswer::output(run.out);
    ASSERT_FALSE(output.isEmpty()) << qPrintable(run.out);

    ASSERT_TRUE(waitFor([this] { return RemoteAnswer::seconds(status()) >= 2; }, 60000))
        << qPrintable(status());
    run = remote("--start-pause");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString paused = RemoteAnswer::state(run.out);
    EXPECT_TRUE(paused.startsWith("paused ")) << qPrintable(run.out);
    QThread::msleep(1500);
    EXPECT_EQ(status(), paused);
    run = remote("--start-pause");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(RemoteAnswer::state(run.out).startsWith("recording ")) << qPrintable(run.out);
    ASSERT_TRUE(waitFor(
        [&] { return RemoteAnswer::seconds(status()) >= RemoteAnswer::seconds(paused) + 2; }));

    run = remote("--stop");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(RemoteAnswer::state(run.out), "idle");
    EXPECT_EQ(RemoteAnswer::output(run.out), output);
    ASSERT_TRUE(QFileInfo::exists(output)) << qPrintable(output);
    const MovieFile movie = MovieFile::read(output);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(movie.width, 1920);
    EXPECT_EQ(movie.height, 1080);
    EXPECT_GT(movie.seconds, 3.0);
    EXPECT_TRUE(errorText().contains("portal")) << "the Wayland program records through the portal";
    EXPECT_TRUE(errorText().contains("desktop: Wayland; the desktop places windows itself"));
}

TEST_F(RemoteControlWaylandTest, WithTheProgramGoneTheCommandsSayNothingRuns) {
    ASSERT_TRUE(waitFor([this] { return status() == "idle"; }, kLaunchMs));
    ::kill(static_cast<pid_t>(m_program.processId()), SIGKILL);
    ASSERT_TRUE(m_program.waitForFinished(10000));
    // A killed program leaves its socket file and lock behind.
    const ProgramRun run = remote("--stop");
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    EXPECT_EQ(run.err, "Kestrova: Kestrova is not running.\n");
}

// The user left the program in mini mode: it comes back in it, at the size of mini mode
// wherever the desktop puts it, and is driven as before.
class MiniModeOnWaylandTest : public RemoteControlWaylandTest {
protected:
    void SetUp() override {
        seedMiniMode();
        RemoteControlWaylandTest::SetUp();
    }
};

TEST_F(MiniModeOnWaylandTest, ComesBackInMiniModeAndRecords) {
    ASSERT_TRUE(waitFor([this] { return status() == "idle"; }, kLaunchMs));
    const auto miniWindowShown = [this] {
        for (const Widget& w : m_probe.widgets()) {
            // 760 wide; 198 high, or a few pixels more where the font needs them.
            if (w.window && w.visible && w.rect.width() == 760 && w.rect.height() >= 198 &&
                w.rect.height() <= 210)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor(miniWindowShown)) << "no window of mini mode's size on the screen";
    EXPECT_TRUE(m_probe.named("tb_start_pause").visible);

    ProgramRun run = remote("--start-pause");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString output = RemoteAnswer::output(run.out);
    ASSERT_TRUE(waitFor([this] { return RemoteAnswer::seconds(status()) >= 2; }, 60000));
    run = remote("--stop");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const MovieFile movie = MovieFile::read(output);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_GT(movie.seconds, 1.5);
}

}  // namespace

namespace {

// Where the desktop put the program's window on view (Sway's tree; the test shows one at a
// time), or an empty rectangle: Qt on Wayland knows its widgets only relative to their window.
QRect windowOnScreen(const QJsonObject& node, qint64 pid) {
    if (node.value("pid").toInteger() == pid && node.value("visible").toBool()) {
        const QJsonObject rect = node.value("rect").toObject();
        const QJsonObject inner = node.value("window_rect").toObject();
        return {rect.value("x").toInt() + inner.value("x").toInt(),
                rect.value("y").toInt() + inner.value("y").toInt(), inner.value("width").toInt(),
                inner.value("height").toInt()};
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(children).toArray()) {
            const QRect found = windowOnScreen(child.toObject(), pid);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// The program on the desktop's screen, driven with the desktop's mouse.
class PointerWaylandTest : public RemoteControlWaylandTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pointer.problem().isEmpty()) << qPrintable(m_pointer.problem());
        RemoteControlWaylandTest::SetUp();
        ASSERT_TRUE(waitFor([this] { return status() == "idle"; }, kLaunchMs));
        // The moving counter is full screen and would cover the program's window.
        m_desktop.run("swaymsg", {"[title=\"^ks_moving_counter$\"]", "fullscreen", "disable"});
    }
    QRect programWindow() const {
        const QJsonObject tree =
            QJsonDocument::fromJson(m_desktop.run("swaymsg", {"-t", "get_tree"}).toUtf8()).object();
        return windowOnScreen(tree, m_program.processId());
    }
    // The widget's centre on the screen, or (-1, -1) while it or its window is not shown.
    QPoint onScreen(const QString& name) const {
        const Widget widget = m_probe.find(name);
        const QRect window = widget.found() ? programWindow() : QRect();
        return window.isEmpty() ? QPoint(-1, -1) : window.topLeft() + widget.center();
    }
    bool clickOn(const QString& name) {
        QPoint at;
        return waitFor([&] { return (at = onScreen(name)).x() >= 0; }) && m_pointer.click(at);
    }
    VirtualPointer m_pointer{m_desktop.environment()};
};

class AreaSelectionWaylandTest : public PointerWaylandTest {};

TEST_F(AreaSelectionWaylandTest, TheDraggedAreaIsRecordedThroughThePortal) {
    ASSERT_TRUE(clickOn("tb_screenshot")) << "no area button on the screen";
    ASSERT_TRUE(waitFor([this] { return m_probe.find("Selector").found(); }))
        << "no selection window" << qPrintable(errorText());
    // The selector covers the screen (the window's origin is the screen's), its first
    // selection 100 pixels in from the top-left and 350 pixels smaller than the screen.
    ASSERT_EQ(m_probe.find("Selector").rect.size(), QSize(1920, 1080));
    ASSERT_TRUE(waitFor([&] { return programWindow() == QRect(0, 0, 1920, 1080); }))
        << "the selector is not full screen";
    const QRect dragged(300, 200, 401, 301);
    ASSERT_TRUE(m_pointer.drag({100, 100}, dragged.topLeft()));
    const QPoint bottomRight = dragged.topLeft() + QPoint(dragged.width(), dragged.height());
    ASSERT_TRUE(m_pointer.drag({1670, 830}, bottomRight));
    // The confirm button sits by the selection's corner once the drag has moved it there.
    ASSERT_TRUE(waitFor([&] {
        const Widget ok = m_probe.find("toolButton_ok");
        return ok.found() && ok.rect.right() <= bottomRight.x();
    })) << "the selection did not follow the drag";
    ASSERT_TRUE(clickOn("toolButton_ok"));
    ASSERT_TRUE(waitFor([this] { return !m_probe.find("Selector").found(); }))
        << "the selection was not taken";

    ProgramRun run = remote("--start-pause");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString output = RemoteAnswer::output(run.out);
    ASSERT_TRUE(waitFor([this] { return RemoteAnswer::seconds(status()) >= 2; }, 60000))
        << qPrintable(status());
    run = remote("--stop");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const MovieFile movie = MovieFile::read(output);
    EXPECT_EQ(movie.videoCodec, "h264");
    // The program's rounding: width to the nearest multiple of 32, height up to even.
    EXPECT_EQ(movie.width, 416);
    EXPECT_EQ(movie.height, 302);
    EXPECT_EQ(QSettings(dataHome() + "/Kestrova/Kestrova3.5.6.ini", QSettings::IniFormat)
                  .value("AreaItem/SelectRect")
                  .toRect(),
              QRect(300, 200, 416, 302));
}

// Mini mode floats at its size where Sway puts it; its title bar, dragged, moves it: the skin
// hands the drag to the desktop, since a Wayland window cannot place itself.
class MiniWindowDragWaylandTest : public PointerWaylandTest {
protected:
    void SetUp() override {
        seedMiniMode();
        PointerWaylandTest::SetUp();
    }
};

TEST_F(MiniWindowDragWaylandTest, TheTitleBarMovesTheWindow) {
    QRect before;
    // Mini mode's width; Sway may give the window a few lines more than it asked for.
    ASSERT_TRUE(waitFor([&] { return (before = programWindow()).width() == 760; }))
        << "no mini window on the screen";
    const QPoint grip = before.topLeft() + QPoint(300, 15);  // on the bar, off its buttons
    ASSERT_TRUE(m_pointer.drag(grip, grip + QPoint(-240, 160)));
    QRect after;
    waitFor([&] { return (after = programWindow()).topLeft() != before.topLeft(); }, 5000);
    // The desktop moves it from the first step of the drag on.
    EXPECT_NEAR(after.left() - before.left(), -240, 40) << "the window did not follow the bar";
    EXPECT_NEAR(after.top() - before.top(), 160, 40);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

}  // namespace
