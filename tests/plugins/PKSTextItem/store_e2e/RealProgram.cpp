#include "RealProgram.h"

#include <signal.h>

#include <QFile>
#include <QProcessEnvironment>

#include "ScreenDiff.h"
#include "ToolRun.h"
#include "WaitUntil.h"

namespace {

// A helper tool (xdotool, the screen grabber) gets this long before it counts as hung.
constexpr int kToolLimitMs = 30000;
constexpr int kSearchAttempts = 10;
constexpr int kSettleLimitMs = 20000;
// The private X server's screen (XvfbServer).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

}  // namespace

bool RealProgram::poll_until(const std::function<bool()>& condition, int limitMs) {
    return waitUntil(condition, limitMs, 100);
}

RealProgram::RealProgram(const QString& display) : m_display(display), m_x(display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test's own plug-in tree points the in-process hosts elsewhere; the program uses the
    // folders beside itself, as installed.
    environment.remove(QStringLiteral("KESTROVA_PLUGIN_ROOT"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(environment);
    // Into a file rather than a pipe: nobody reads a pipe while the test waits on other tools,
    // and a full one would stop the program.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("output.txt")));
}

RealProgram::~RealProgram() {
    if (running()) {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }
}

bool RealProgram::start(const QStringList& arguments) {
    m_process.start(qEnvironmentVariable("KESTROVA_APP_DIR") + QStringLiteral("/Kestrova"),
                    arguments);
    return m_process.waitForStarted(kToolLimitMs);
}

bool RealProgram::wait_finished(int timeoutMs) {
    return !running() || m_process.waitForFinished(timeoutMs);
}

int RealProgram::exit_code() const {
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString RealProgram::output() const {
    QFile file(m_folder.filePath(QStringLiteral("output.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString RealProgram::window_id() const {
    for (int attempt = 0; attempt < kSearchAttempts; ++attempt) {
        QString found;
        const bool ok = m_x.run({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), QStringLiteral("^Kestrova$")},
                                &found);
        m_toolError = m_x.error();
        // Failing without an X error means no such window. With one, a window went away while
        // xdotool walked the tree (the program makes and drops windows while it starts): the
        // search is repeated.
        if (ok || !m_toolError.contains(QStringLiteral("X Error")))
            return found.section('\n', 0, 0).trimmed();
    }
    return {};
}

QRect RealProgram::window_geometry() const {
    const QString id = window_id();
    if (id.isEmpty())
        return {};
    QString shell;
    m_x.run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &shell);
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : shell.split('\n')) {
        const int value = line.section('=', 1).toInt();
        if (line.startsWith(QStringLiteral("X=")))
            x = value;
        else if (line.startsWith(QStringLiteral("Y=")))
            y = value;
        else if (line.startsWith(QStringLiteral("WIDTH=")))
            width = value;
        else if (line.startsWith(QStringLiteral("HEIGHT=")))
            height = value;
    }
    return QRect(x, y, width, height);
}

bool RealProgram::xdotool(const QStringList& arguments) const {
    const bool ok = m_x.run(arguments);
    if (!ok)
        m_toolError = m_x.error();
    return ok;
}

bool RealProgram::click(const QPoint& at) const {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool RealProgram::move_pointer_away() const {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(kScreenWidth - 10), QString::number(kScreenHeight - 10)});
}

bool RealProgram::click_close_button() const {
    // The title bar is 38 pixels high inside the skin's 5-pixel shadow; its buttons are 32 wide
    // with 5 pixels of margin, the close button rightmost.
    const QRect window = window_geometry();
    return !window.isEmpty() && click(QPoint(window.right() - 5 - 5 - 16, window.top() + 5 + 19));
}

QImage RealProgram::settled_grab(const QRect& area) const {
    QImage last = grab_screen();
    QImage now;
    poll_until(
        [&] {
            now = grab_screen();
            const bool same = same_inside(last, now, area);
            last = now;
            return same;
        },
        kSettleLimitMs);
    return now;
}

QImage RealProgram::grab_screen() const {
    const QString file = m_folder.filePath(QStringLiteral("screen.png"));
    bool ok = false;
    runTool(QStringLiteral(KESTROVA_GRAB_SCREEN), {file}, m_display, kToolLimitMs, &ok,
            &m_toolError);
    return ok ? QImage(file).convertToFormat(QImage::Format_RGB32) : QImage();
}
