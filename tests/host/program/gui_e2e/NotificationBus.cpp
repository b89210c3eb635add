/*
 * Runs a dbus-daemon on a socket inside a temporary folder, with a configuration written there,
 * and on request a Python notification service put on that bus through DBUS_SESSION_BUS_ADDRESS.
 * Each process shows it is ready only by a file appearing in the folder: the daemon's socket
 * "bus", the service's "notices.jsonl.ready". waitForFile polls for these files and gives up once
 * the owning process is no longer running or 20 seconds pass. notices() reads notices.jsonl afresh
 * on every call, one JSON object per non-blank line, and the service's stderr goes to service.err
 * for errorText(). The destructor stops the service before the daemon, each first with SIGTERM and
 * then SIGKILL.
 */
#include "NotificationBus.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

namespace {

// Milliseconds allowed both for a QProcess to start and for its readiness file to appear.
constexpr int kStartMs = 20000;

// Polls every 50 ms and returns false as soon as the owner stops running, so a process that dies
// on startup does not cost the whole 20 seconds.
bool waitForFile(const QString& path, const QProcess& owner) {
    const QDeadlineTimer deadline(kStartMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired() || owner.state() != QProcess::Running)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A process that is not running is left alone, so stopping one that never started, or stopping
// twice, does nothing; otherwise SIGTERM gets 5 seconds before SIGKILL.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(5000)) {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }
}

}  // namespace

// m_dir is declared first, so the temporary folder exists before the body writes session.conf and
// names the socket inside it.
NotificationBus::NotificationBus() {
    // Only this bus: no system policy files, anyone on it may own any name and call anything.
    QFile config(m_dir.filePath("session.conf"));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral(
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n"
                     "  <type>session</type>\n"
                     "  <listen>unix:path=%1</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n"
                     "    <allow own=\"*\"/>\n"
                     "  </policy>\n"
                     "</busconfig>\n")
                     .arg(m_dir.filePath("bus"))
                     .toUtf8());
    config.close();
    // The daemon's stderr is passed through to the test's own stderr.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start("dbus-daemon",
                   {"--nofork", "--nopidfile", "--config-file=" + config.fileName()});
    // A daemon that started but never made its socket is stopped, so running() is false and the
    // test's SetUp assertion fails.
    if (!m_daemon.waitForStarted(kStartMs) || !waitForFile(m_dir.filePath("bus"), m_daemon))
        stop(m_daemon);
}

NotificationBus::~NotificationBus() {
    stop(m_service);
    stop(m_daemon);
}

// Must match the <listen> path written into session.conf.
QString NotificationBus::address() const {
    return "unix:path=" + m_dir.filePath("bus");
}

// The service inherits the test's environment with only the bus address replaced, so it registers
// on this private bus; clickAction becomes its third argument only when non-empty.
bool NotificationBus::startService(const QString& clickAction) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address());
    m_service.setProcessEnvironment(environment);
    m_service.setStandardErrorFile(m_dir.filePath("service.err"));
    QStringList arguments{qEnvironmentVariable("KESTROVA_SOURCE_DIR") +
                              "/tests/support/servers/notification_server.py",
                          m_dir.filePath("notices.jsonl")};
    if (!clickAction.isEmpty())
        arguments << clickAction;
    // Debian's python: the D-Bus and GLib bindings are its packages, not a virtualenv's.
    m_service.start("/usr/bin/python3", arguments);
    return m_service.waitForStarted(kStartMs) &&
           waitForFile(m_dir.filePath("notices.jsonl.ready"), m_service);
}

// A missing file gives an empty list; a line that is not a JSON object adds an empty QJsonObject.
QList<QJsonObject> NotificationBus::notices() const {
    QList<QJsonObject> all;
    QFile file(m_dir.filePath("notices.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return all;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            all << QJsonDocument::fromJson(line).object();
    }
    return all;
}

// Empty when service.err cannot be opened, e.g. before startService ran.
QString NotificationBus::errorText() const {
    QFile file(m_dir.filePath("service.err"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
