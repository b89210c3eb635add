#pragma once

// Real peers for the network tests, on 127.0.0.1 only: nginx with the RTMP module (started and
// stopped through tests/support/servers/, killed by PID) and a TCP listener that accepts and never
// answers.

#include <sys/types.h>
#include <string>

namespace e2e {

// A port on 127.0.0.1 nothing listens on at the moment of the call.
int freeLoopbackPort();

// A fresh folder under TMPDIR (the test's own temporary folder).
std::string makeTempDir(const std::string& tag);

// nginx-rtmp with application "live" recording every publish into recordDir().
class RtmpServer {
public:
    RtmpServer() = default;
    ~RtmpServer();
    RtmpServer(const RtmpServer&) = delete;
    RtmpServer& operator=(const RtmpServer&) = delete;

    // Starts on a free port under a new temporary folder; false (with why()) when it cannot.
    bool start();
    void stop();

    int port() const { return m_port; }
    std::string url(const std::string& key) const;
    std::string recordDir() const { return m_dir + "/rec"; }
    const std::string& why() const { return m_why; }

private:
    std::string m_dir;
    std::string m_why;
    int m_port = 0;
    pid_t m_pid = -1;
};

// Listens on a free loopback port; the kernel completes connections, nobody ever writes back.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }
    // Accepts a pending connection, waiting at most ms; -1 when none came.
    int acceptWithin(int ms);
    // True when the peer of fd closes its end within ms (whatever it sent before).
    static bool peerClosesWithin(int fd, int ms);

private:
    int m_fd = -1;
    int m_port = 0;
    int m_accepted = -1;
};

}  // namespace e2e
