/*
 * Gives the network tests scratch folders and loopback-only peers. makeTempDir makes a unique
 * folder under TMPDIR with mkdtemp. SilentListener binds port 0 so the kernel picks a free port,
 * which boundPort reads back; it accepts connections but never writes. peerClosesWithin reads and
 * discards from an accepted socket until the client drops it or time runs out.
 */
#include "TestServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace e2e {

namespace {

int bindLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for any free port; SilentListener passes 0 and learns the real port
    // through boundPort.
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int boundPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // 0 on failure matches m_port's initial value, so a listener that failed in any step
        // reports port 0.
        return 0;
    }
    return ntohs(addr.sin_port);
}

}  // namespace

std::string makeTempDir(const std::string& tag) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + tag + ".XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern string is passed
    // writable. On failure the caller gets an empty string.
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::string();
    }
    return pattern;
}

SilentListener::SilentListener() {
    m_fd = bindLoopback(0);
    // If bind or listen fails, m_port stays 0; the fd, if one was opened, is still closed by the
    // destructor.
    if (m_fd >= 0 && listen(m_fd, 4) == 0) {
        m_port = boundPort(m_fd);
    }
}

SilentListener::~SilentListener() {
    if (m_accepted >= 0) {
        close(m_accepted);
    }
    if (m_fd >= 0) {
        close(m_fd);
    }
}

int SilentListener::acceptWithin(int ms) {
    pollfd pfd{m_fd, POLLIN, 0};
    // Anything but exactly one ready descriptor, whether a timeout (0) or an error (-1), means no
    // connection arrived.
    if (poll(&pfd, 1, ms) != 1) {
        return -1;
    }
    m_accepted = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    return m_accepted;
}

bool SilentListener::peerClosesWithin(int fd, int ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    char buffer[4096];
    while (true) {
        // The time left is recomputed on each pass, so a client that keeps sending cannot stretch
        // the wait past ms in total.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left)) != 1) {
            return false;
        }
        // What the client sent is thrown away; only end of stream (0) or an error (-1) ends the
        // wait with true.
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return true;  // end of stream or reset: the peer let go of the connection
        }
    }
}

}  // namespace e2e
