/*
 * Starts the desktop through a script, takes the variables the script prints, launches the moving
 * counter on it and waits until it is full screen. The destructor ends the counter first and then
 * stops the script's desktop. Every process run on the desktop gets its environment from
 * environment(), which lays those variables over the test's own.
 */
#include "WaylandDesktop.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

QString script() {
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/tests/support/servers/wayland_desktop.sh";
}

}  // namespace

WaylandDesktop::WaylandDesktop(const QStringList& options, int counterX, int counterY) {
    QProcess start;
    start.start(script(), QStringList{"start", m_dir.path()} + options);
    if (!start.waitForFinished(60000) || start.exitCode() != 0) {
        m_problem = "the desktop did not start: " + QString::fromUtf8(start.readAllStandardError());
        return;
    }
    // Each output line NAME=value becomes a variable; lines without "=" or starting with it are
    // skipped.
    for (const QString& line : QString::fromUtf8(start.readAllStandardOutput()).split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            m_environment.insert(line.left(equals), line.mid(equals + 1).trimmed());
    }
    m_counter = std::make_unique<QProcess>();
    m_counter->setProcessEnvironment(environment());
    m_counter->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_counter->start(QStringLiteral(KS_MOVING_COUNTER_PATH),
                     {QString::number(counterX), QString::number(counterY)});
    // Mapped and full screen: the portal sends pictures only of a screen that changes.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // Polls Sway's window tree every 100 ms for up to 20 s; a match returns with m_problem
        // still empty.
        if (run("swaymsg", {"-t", "get_tree"}).contains("\"fullscreen_mode\": 1"))
            return;
        QThread::msleep(100);
    }
    m_problem = "the moving counter did not come up full screen";
}

WaylandDesktop::~WaylandDesktop() {
    // Asks the counter to end with SIGTERM and escalates to SIGKILL after 5 s, before the script
    // stops the desktop it draws on.
    if (m_counter && m_counter->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_counter->processId()), SIGTERM);
        if (!m_counter->waitForFinished(5000))
            ::kill(static_cast<pid_t>(m_counter->processId()), SIGKILL);
        m_counter->waitForFinished(5000);
    }
    QProcess::execute(script(), {"stop", m_dir.path()});
}

QProcessEnvironment WaylandDesktop::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited display and sound settings are dropped so they cannot point clients elsewhere; the
    // script's variables, inserted next, override any that remain.
    for (const char* name : {"DISPLAY", "XAUTHORITY", "PULSE_RUNTIME_PATH", "PULSE_CLIENTCONFIG"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(m_environment);
    environment.insert("QT_QPA_PLATFORM", "wayland");
    return environment;
}

QString WaylandDesktop::readFile(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString WaylandDesktop::run(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
