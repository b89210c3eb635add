#pragma once

#include <QString>
#include <QTemporaryDir>

// nginx-rtmp on a free loopback port (tests/support/servers/rtmp_start.sh); application "live" records
// every published stream into recordings() (one file per publish). Stopped by the PID it
// reported, at the latest when the object goes. Used from the test thread only.
class RtmpServer {
public:
    RtmpServer();
    ~RtmpServer() { stop(); }

    bool running() const { return m_pid > 0; }
    QString url() const;
    QString recordings() const { return m_dir.filePath("rec"); }
    // Ends the server, which closes what it recorded.
    void stop();
    // The worker process that serves the streams (0 when none is found).
    qint64 workerPid() const;
    // Kills master and worker at once (a crash: nothing is said to the clients).
    void kill_hard();
    // Starts it again on the same port and folder.
    bool start();

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    qint64 m_pid = 0;
};
