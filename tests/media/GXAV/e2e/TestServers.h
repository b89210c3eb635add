#pragma once

// Peers for the network tests, on 127.0.0.1 only: a TCP listener that accepts and never answers
// (nginx-rtmp and a free port come from the shared RtmpServer.h).

#include <string>

#include "RtmpServer.h"

namespace e2e {

// A fresh folder under TMPDIR (the test's own temporary folder).
std::string makeTempDir(const std::string& tag);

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
