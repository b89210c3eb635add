#pragma once

// Whether an RTMP server still reads what it is sent, seen from this end of its TCP connection.
// A server that stops reading (hung, stopped, overloaded) first lets the kernels' buffers absorb
// the stream: at a few hundred kbit/s that hides it for half a minute or more. Its receive
// window tells at once: while the server reads, the window it advertises opens again; while it
// does not, every byte delivered shrinks it and it never grows.
// Used by one thread (the live output's).

#include <cstdint>
#include <string>

namespace GX {

class GX_TcpProgress {
public:
    // Finds this process's established TCP connection to the port of url ("rtmp://host[:port]",
    // 1935 by default); the newest when there are several. False when none is found: stalled()
    // then never reports.
    bool attach(const std::string& url);
    void detach() { m_fd = -1; }

    // Samples the connection; true once data has been delivered for at least windowUs while the
    // peer's window only shrank (the server took nothing of it).
    bool stalled(int64_t nowUs, int64_t windowUs);

    // The port an "rtmp://" address names (1935 when none); 0 for an address it cannot read.
    static int portOf(const std::string& url);

private:
    int m_fd = -1;
    bool m_started = false;
    int64_t m_sinceUs = 0;       // start of the span without the window opening
    uint32_t m_sinceWindow = 0;  // the window then
    uint64_t m_sinceAcked = 0;   // bytes acknowledged then
    uint32_t m_lastWindow = 0;
};

}  // namespace GX
