#pragma once

#include <sys/types.h>

#include <string>

// An Xvfb started for one test program on a display it picks itself (-displayfd). The server
// dies with the test program even when that crashes, and is killed by its PID on stop().
class XvfbProcess {
public:
    XvfbProcess() = default;
    XvfbProcess(const XvfbProcess&) = delete;
    XvfbProcess& operator=(const XvfbProcess&) = delete;
    ~XvfbProcess() { stop(); }

    // Starts the server and returns its display name (":N"), or an empty string on failure.
    std::string start();
    void stop();

private:
    pid_t m_pid = -1;
};
