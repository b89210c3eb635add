#pragma once

#include <sys/types.h>

#include <string>

// An Xvfb of the test's own at 1920 × 1080 × 24 on a free display. Xvfb picks the display and
// reports it once it accepts clients (-displayfd), so there is no waiting loop. The server is
// killed by its PID when this object goes, and also when the test process dies (parent-death
// signal), so a crashing test leaves no server behind.
// Called on the test's main thread only.
class XvfbServer {
public:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    explicit XvfbServer(bool withShm = true);
    ~XvfbServer();

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool started() const { return !m_display.empty(); }
    // ":N", empty when the server did not start.
    const std::string& display() const { return m_display; }
    pid_t pid() const { return m_pid; }
    // Kills the server now (for tests of a server going away).
    void kill();

private:
    pid_t m_pid = -1;
    std::string m_display;
};
