#include "TestServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
        return 0;
    }
    return ntohs(addr.sin_port);
}

std::string serverScript(const char* name) {
    const char* source = std::getenv("KESTROVA_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/support/servers/" + name;
}

std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        out += buffer;
    }
    *status = pclose(pipe);
    return out;
}

}  // namespace

int freeLoopbackPort() {
    const int fd = bindLoopback(0);
    if (fd < 0) {
        return 0;
    }
    const int port = boundPort(fd);
    close(fd);
    return port;
}

std::string makeTempDir(const std::string& tag) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + tag + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::string();
    }
    return pattern;
}

RtmpServer::~RtmpServer() {
    stop();
}

bool RtmpServer::start() {
    m_dir = makeTempDir("rtmp");
    m_port = freeLoopbackPort();
    if (m_dir.empty() || m_port == 0) {
        m_why = "no temporary folder or port";
        return false;
    }
    int status = 0;
    const std::string out = run(
        serverScript("rtmp_start.sh") + " " + std::to_string(m_port) + " '" + m_dir + "'", &status);
    if (status != 0) {
        m_why = "rtmp_start.sh failed: " + out;
        return false;
    }
    m_pid = static_cast<pid_t>(std::atol(out.c_str()));
    return m_pid > 0;
}

void RtmpServer::stop() {
    if (m_pid <= 0) {
        return;
    }
    int status = 0;
    run(serverScript("rtmp_stop.sh") + " '" + m_dir + "'", &status);
    if (kill(m_pid, 0) == 0) {
        kill(m_pid, SIGKILL);
    }
    m_pid = -1;
}

std::string RtmpServer::url(const std::string& key) const {
    return "rtmp://127.0.0.1:" + std::to_string(m_port) + "/live/" + key;
}

SilentListener::SilentListener() {
    m_fd = bindLoopback(0);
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
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left)) != 1) {
            return false;
        }
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return true;  // end of stream or reset: the peer let go of the connection
        }
    }
}

}  // namespace e2e
