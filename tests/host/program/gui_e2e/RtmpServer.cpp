/*
 * Starts an RTMP server through a shell script on a port chosen at construction, and keeps the PID
 * that script prints as the one piece of state every method checks. While m_pid is above zero,
 * start does nothing more, and stop and kill_hard each act and then reset it to zero, so start can
 * run again on the same port and folder. stop asks the stop script first and then sends SIGKILL.
 * kill_hard looks up the worker child first and kills it together with the master.
 */
#include "RtmpServer.h"

#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>

namespace {

QString script(const char* name) {
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/tests/support/servers/" + name;
}

// Listening on port 0 lets the system pick any free loopback port, and serverPort reports which
// one it chose.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again: nothing listens there afterwards
}

}  // namespace

RtmpServer::RtmpServer() : m_port(freePort()) {
    start();
}

bool RtmpServer::start() {
    if (m_pid > 0)
        return true;
    QProcess start;
    start.start(script("rtmp_start.sh"), {QString::number(m_port), m_dir.path()});
    start.waitForFinished(30000);
    if (start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0)
        m_pid = QString::fromUtf8(start.readAllStandardOutput()).trimmed().toLongLong();
    return m_pid > 0;
}

qint64 RtmpServer::workerPid() const {
    if (m_pid <= 0)
        return 0;
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(m_pid)});
    pgrep.waitForFinished(5000);
    // pgrep -P lists the master's children one per line, and only the first is taken; with no
    // child the output is empty and toLongLong gives 0.
    return QString::fromUtf8(pgrep.readAllStandardOutput()).split('\n').value(0).toLongLong();
}

void RtmpServer::kill_hard() {
    if (m_pid <= 0)
        return;
    // The worker is looked up before the master dies, because pgrep -P finds only children of a
    // living parent.
    const qint64 worker = workerPid();
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    if (worker > 0)
        ::kill(static_cast<pid_t>(worker), SIGKILL);
    // The pid file in m_dir is removed here because SIGKILL gives the server no chance to remove
    // it itself.
    QFile::remove(m_dir.filePath("nginx.pid"));
    m_pid = 0;
}

QString RtmpServer::url() const {
    return QStringLiteral("rtmp://127.0.0.1:%1/live").arg(m_port);
}

void RtmpServer::stop() {
    if (m_pid <= 0)
        return;
    // execute blocks until the stop script has returned, so the SIGKILL below comes only after the
    // orderly attempt.
    QProcess::execute(script("rtmp_stop.sh"), {m_dir.path()});
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);  // in case the orderly stop did not work
    m_pid = 0;
}
