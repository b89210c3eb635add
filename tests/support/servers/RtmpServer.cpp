#include "RtmpServer.h"

#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include "ServerScript.h"

quint16 freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();  // closed again: nothing listens there afterwards
}

RtmpServer::RtmpServer() : m_port(freeLoopbackPort()) {
    start();
}

bool RtmpServer::start() {
    if (m_pid > 0)
        return true;
    if (!m_dir.isValid() || m_port == 0) {
        m_error = QStringLiteral("no temporary folder or free port");
        return false;
    }
    QProcess start;
    start.start(serverScript(QStringLiteral("rtmp_start.sh")),
                {QString::number(m_port), m_dir.path()});
    start.waitForFinished(30000);
    if (start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0)
        m_pid = QString::fromUtf8(start.readAllStandardOutput()).trimmed().toLongLong();
    if (m_pid <= 0)
        m_error = QStringLiteral("rtmp_start.sh failed: ") +
                  QString::fromLocal8Bit(start.readAllStandardError());
    return m_pid > 0;
}

qint64 RtmpServer::workerPid() const {
    if (m_pid <= 0)
        return 0;
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(m_pid)});
    pgrep.waitForFinished(5000);
    return QString::fromUtf8(pgrep.readAllStandardOutput()).split('\n').value(0).toLongLong();
}

void RtmpServer::kill_hard() {
    if (m_pid <= 0)
        return;
    const qint64 worker = workerPid();
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    if (worker > 0)
        ::kill(static_cast<pid_t>(worker), SIGKILL);
    QFile::remove(m_dir.filePath(QStringLiteral("nginx.pid")));
    m_pid = 0;
}

QString RtmpServer::url(const QString& key) const {
    const QString base = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(m_port);
    return key.isEmpty() ? base : base + QLatin1Char('/') + key;
}

void RtmpServer::stop() {
    if (m_pid <= 0)
        return;
    QProcess::execute(serverScript(QStringLiteral("rtmp_stop.sh")), {m_dir.path()});
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);  // in case the orderly stop did not work
    m_pid = 0;
}
