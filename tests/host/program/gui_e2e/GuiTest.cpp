/*
 * Sets up the shared servers and the per-test program, and gives the tests helpers to drive and
 * inspect it. GuiServers is a gtest global environment that starts one ProgramServers for the
 * whole run and keeps it in g_servers. GuiTest builds a fresh GuiProgram per test against those
 * servers. Its helpers read the program's widgets anew through the probe on every call and act
 * through xdotool. Each action first waits with waitFor until its target is enabled. On failure,
 * TearDown prints what state the program was in before destroying it.
 */
#include "GuiTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

#include "ProgramServers.h"
#include "WaitUntil.h"

namespace {

// Read by the static display() and sound(); null outside the environment's SetUp and TearDown,
// when both return empty values.
std::unique_ptr<ProgramServers> g_servers;

}  // namespace

void GuiServers::SetUp() {
    // A steady tone into the system sound and another into the microphone.
    g_servers = std::make_unique<ProgramServers>(
        PulseServer::Options{48000, PulseServer::Microphone::Sink, 440, true});
}

void GuiServers::TearDown() {
    g_servers.reset();
}

QString GuiServers::display() {
    return g_servers ? QString::fromStdString(g_servers->display.display()) : QString();
}

QProcessEnvironment GuiServers::sound() {
    return g_servers ? g_servers->sound.environment() : QProcessEnvironment();
}

void GuiTest::SetUp() {
    // A failed assertion ends SetUp before m_program is made, which is why TearDown tests
    // m_program.
    ASSERT_TRUE(g_servers);
    ASSERT_EQ(g_servers->failure(), QString());
    m_program = std::make_unique<GuiProgram>(GuiServers::display(), GuiServers::sound());
}

void GuiTest::TearDown() {
    if (HasFailure() && m_program) {
        // A running program whose probe reports no widgets is taken as not answering, so its
        // threads are dumped instead of the bar state.
        if (m_program->running() && m_program->probe().widgets().isEmpty())
            std::fprintf(stderr, "the program does not answer; its threads:\n%s\n",
                         qUtf8Printable(m_program->threadsReport()));
        else if (m_program->running())
            std::fprintf(stderr, "bar at failure: %s\n", qUtf8Printable(barState()));
        else
            std::fprintf(stderr, "the program is gone: %s\n",
                         qUtf8Printable(m_program->exitText()));
        // The end of the program's own account, without the encoder's statistics.
        QStringList lines = m_program->errorText().split('\n');
        // Encoder lines are dropped before the last 40 are taken: of 100 lines with 70 from the
        // encoder, all 30 left are printed, and qMax keeps mid() at 0 when fewer than 40 remain.
        lines.removeIf([](const QString& line) { return line.startsWith("[libx264 @"); });
        std::fprintf(stderr, "program stderr (last lines):\n%s\n",
                     qUtf8Printable(lines.mid(qMax(0, lines.size() - 40)).join('\n')));
    }
    // Destroying the program kills its process before the next test makes a new one.
    m_program.reset();
}

bool GuiTest::launch() {
    if (!m_program->start())
        return false;
    // The bar is ready once the program's first choices ran: full screen chosen, idle text shown.
    return waitFor(
        [this] {
            // All four must hold together: an enabled start button, full screen checked, a state
            // text and the visible main window.
            const Widget start = widget("tb_start_pause");
            return start.enabled && widget("tb_fullscreen").checked && !stateText().isEmpty() &&
                   window("Kestrova").found();
        },
        kLaunchMs);
}

bool GuiTest::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    // Polls every 100 ms until the condition holds or timeoutMs passes.
    return waitUntil(condition, timeoutMs, 100);  // the condition asks the program's probe
}

Widget GuiTest::widget(const QString& name, const QString& top) const {
    return m_program->probe().find(name, top);
}

bool GuiTest::click(const QString& name, const QString& top) {
    Widget target;
    // target is captured by reference, so after the wait it holds the last probe reading, whose
    // centre is clicked.
    if (!waitFor([&] {
            target = widget(name, top);
            return target.enabled;
        }))
        return false;
    return m_x.click(target.center());
}

bool GuiTest::clickText(const QString& cls, const QString& text) {
    Widget target;
    if (!waitFor([&] {
            target = m_program->probe().findText(cls, text);
            return target.enabled;
        }))
        return false;
    return m_x.click(target.center());
}

bool GuiTest::typeInto(const QString& name, const QString& text) {
    if (!click(name))
        return false;
    // Ctrl+A selects the old text so typing replaces it; the final wait, not these calls' results,
    // decides success.
    m_x.key("ctrl+a");
    m_x.type(text);
    return waitFor([&] { return widget(name).text == text; });
}

Widget GuiTest::window(const QString& title) const {
    for (const Widget& w : m_program->probe().widgets()) {
        // Only a visible top-level widget with exactly this title matches; otherwise an empty
        // Widget comes back.
        if (w.window && w.visible && w.title == title)
            return w;
    }
    return {};
}

bool GuiTest::messageBoxShown(const QString& title, const QString& text) const {
    for (const Widget& w : m_program->probe().widgets()) {
        // The match needs the label's window title in top as well as its text.
        if (w.visible && w.name == "qt_msgbox_label" && w.top == title && w.text == text)
            return true;
    }
    return false;
}

bool GuiTest::openSettings() {
    return clickText("MenuBarEntry", "&设置(S)") &&
           waitFor([this] { return widget("cb_timer", "设置").found(); });
}

bool GuiTest::closeWindow(const QString& title) {
    // The skinned window's own close button in its title bar.
    return click("close_btn", title) && waitFor([&] { return !window(title).found(); });
}

int GuiTest::elapsedSeconds() const {
    const QString text = widget("StateBar").time;
    // "1:02:05" gives 3600 + 120 + 5 = 3725; any other form, including an empty text, gives -1.
    static const QRegularExpression hms(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch match = hms.match(text);
    if (!match.hasMatch())
        return -1;
    return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
           match.captured(3).toInt();
}

bool GuiTest::isIdle() const {
    const Widget start = widget("tb_start_pause");
    // The three bar states are told apart by the start button's text and by whether the stop
    // button is enabled.
    return start.enabled && start.text == "开始" && !widget("tb_stop").enabled;
}

bool GuiTest::isRecording() const {
    const Widget start = widget("tb_start_pause");
    return start.enabled && start.text == "暂停" && widget("tb_stop").enabled;
}

bool GuiTest::isPaused() const {
    const Widget start = widget("tb_start_pause");
    return start.enabled && start.text == "继续" && widget("tb_stop").enabled;
}

bool GuiTest::waitForElapsed(int seconds) {
    return waitFor([&] { return elapsedSeconds() >= seconds; });
}

bool GuiTest::countDownShown() const {
    for (const Widget& w : m_program->probe().widgets()) {
        if (w.cls == "CDWidget" && w.visible)
            return true;
    }
    return false;
}

QString GuiTest::barState() const {
    const Widget start = widget("tb_start_pause");
    return QStringLiteral("button \"%1\"%2, stop %3, state \"%4\", time %5")
        .arg(start.text, start.enabled ? "" : " (disabled)",
             widget("tb_stop").enabled ? "enabled" : "disabled", stateText(),
             widget("StateBar").time);
}

QString GuiTest::savedFolder() const {
    // The folder is whatever lies between the fixed prefix and suffix of the state text.
    static const QRegularExpression saved(QStringLiteral("^文件已保存到(.*)目录$"));
    const QRegularExpressionMatch match = saved.match(stateText());
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList GuiTest::movies(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    // Only .flv and .mp4 files, sorted by name, so the order is stable across calls.
    for (const QString& name : dir.entryList({"*.flv", "*.mp4"}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

void GuiTest::shot(const QString& name) const {
    const QString folder = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
    // Without KESTROVA_SHOTS_DIR no screenshot is taken; the grab's outcome is not checked.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QProcess grab;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", GuiServers::display());
    grab.setProcessEnvironment(environment);
    grab.start(QStringLiteral(KESTROVA_GRAB_SCREEN), {QDir(folder).filePath(name + ".png")});
    grab.waitForFinished(30000);
}

int main(int argc, char** argv) {
    // The QCoreApplication exists before any test uses Qt; gtest takes ownership of the
    // environment and calls its SetUp before the first test.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GuiServers);
    return RUN_ALL_TESTS();
}
