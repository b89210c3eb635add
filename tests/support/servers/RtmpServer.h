#pragma once

#include <QString>
#include <QTemporaryDir>

// nginx-rtmp on a free loopback port (tests/support/servers/rtmp_start.sh), started when the
// object is made; application "live" records every published stream into recordings() (one file
// per publish). Stopped by the PID it reported, at the latest when the object goes.
// Test thread only.
class RtmpServer {
public:
    RtmpServer();
    ~RtmpServer() { stop(); }

    RtmpServer(const RtmpServer&) = delete;
    RtmpServer& operator=(const RtmpServer&) = delete;

    bool running() const { return m_pid > 0; }
    // Why the last start failed.
    const QString& error() const { return m_error; }
    quint16 port() const { return m_port; }
    // "rtmp://127.0.0.1:<port>/live", with "/<key>" when a key is given.
    QString url(const QString& key = QString()) const;
    QString recordings() const { return m_dir.filePath(QStringLiteral("rec")); }
    // Ends the server, which closes what it recorded.
    void stop();
    // The worker process that serves the streams (0 when none is found).
    qint64 workerPid() const;
    // Kills master and worker at once (a crash: nothing is said to the clients).
    void kill_hard();
    // Starts it (again) on the same port and folder; false, with error(), when it cannot.
    bool start();

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    qint64 m_pid = 0;
    QString m_error;
};

// A port on 127.0.0.1 nothing listens on at the moment of the call (0 when none was found).
quint16 freeLoopbackPort();
