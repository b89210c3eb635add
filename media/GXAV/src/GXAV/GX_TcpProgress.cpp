/*
 * Finds this process's TCP connection to an RTMP server and watches its kernel figures to tell
 * when the server has stopped reading. attach() turns the URL into a port with portOf() and maps
 * socket inodes to descriptors through /proc/self/fd. It then picks, from /proc/self/net/tcp and
 * tcp6, an established connection to that remote port. stalled() is called repeatedly with the
 * current time on that descriptor. Between calls it keeps when the current span began and the
 * window and acknowledged bytes at that moment.
 */
#include "GX_TcpProgress.h"

#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace GX {

namespace {

// socket inode -> descriptor, for this process's sockets.
std::map<unsigned long, int> socketInodes() {
    std::map<unsigned long, int> found;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(dir)) {
        char path[64];
        // readlink adds no terminator, so the buffer starts zeroed and one byte is left for the
        // end. Only links of the form "socket:[12345]" pass the sscanf; ".", ".." and files do
        // not.
        char link[64] = {};
        std::snprintf(path, sizeof(path), "/proc/self/fd/%s", entry->d_name);
        const ssize_t n = readlink(path, link, sizeof(link) - 1);
        unsigned long inode = 0;
        if (n > 0 && std::sscanf(link, "socket:[%lu]", &inode) == 1) {
            found[inode] = std::atoi(entry->d_name);
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

int GX_TcpProgress::portOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return 0;
    }
    const size_t hostBegin = scheme + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostBegin);
    const std::string authority = url.substr(hostBegin, hostEnd - hostBegin);
    const size_t at = authority.rfind('@');
    const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    const size_t bracket = host.rfind(']');
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) {
        return 1935;
    }
    const int port = std::atoi(host.c_str() + colon + 1);
    return port > 0 && port < 65536 ? port : 0;
}

bool GX_TcpProgress::attach(const std::string& url) {
    m_fd = -1;
    m_started = false;
    const int port = portOf(url);
    if (port == 0) {
        return false;
    }
    const std::map<unsigned long, int> sockets = socketInodes();
    // In each row the remote address is hex address:port, so "...:078F" is port 1935. Fields are
    // read by position up to the inode, the tenth column.
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            const size_t colon = remote.rfind(':');
            if (colon == std::string::npos || state != "01") {  // 01: established
                continue;
            }
            const int remotePort = int(std::strtol(remote.c_str() + colon + 1, nullptr, 16));
            const auto socket = sockets.find(inode);
            // Among matching sockets, the one with the highest descriptor is kept.
            if (remotePort == port && socket != sockets.end() && socket->second > m_fd) {
                m_fd = socket->second;
            }
        }
    }
    return m_fd >= 0;
}

bool GX_TcpProgress::stalled(int64_t nowUs, int64_t windowUs) {
    if (m_fd < 0) {
        return false;
    }
    tcp_info info{};
    socklen_t len = sizeof(info);
    if (getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_snd_wnd) + sizeof(info.tcpi_snd_wnd)) {
        m_fd = -1;  // not the socket it was, or a kernel without the figure: stop watching
        return false;
    }
    const uint32_t window = info.tcpi_snd_wnd;
    const uint64_t acked = info.tcpi_bytes_acked;
    // Any growth of the window restarts the span. Example, with windowUs of 5 s: if the window
    // only falls from 64000 to 30000 over 5 s while acked grows, the result is true.
    if (!m_started || window > m_lastWindow) {
        // The server read something (its window opened): a new span starts.
        m_started = true;
        m_sinceUs = nowUs;
        m_sinceWindow = window;
        m_sinceAcked = acked;
    }
    m_lastWindow = window;
    if (nowUs - m_sinceUs < windowUs) {
        return false;
    }
    const bool delivered = acked > m_sinceAcked;
    if (delivered && window < m_sinceWindow) {
        return true;
    }
    // A span that ends without proof starts a fresh one, so only a shrink within a single span
    // counts.
    m_sinceUs = nowUs;  // nothing sent, or the window held: look at the next span
    m_sinceWindow = window;
    m_sinceAcked = acked;
    return false;
}

}  // namespace GX
