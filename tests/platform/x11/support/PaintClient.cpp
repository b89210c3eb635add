/*
 * Runs ks_paint_client as a child and reads its first stdout line through a pipe; only the line
 * "ready" makes the object ready. The destructor sends SIGTERM and reaps the child, and the kernel
 * kills a child whose parent dies first.
 */
#include "PaintClient.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

PaintClient::PaintClient(int x, int y, int width, int height) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        const std::string args[] = {std::to_string(x), std::to_string(y), std::to_string(width),
                                    std::to_string(height)};
        execl(KS_PAINT_CLIENT_PATH, "ks_paint_client", args[0].c_str(), args[1].c_str(),
              args[2].c_str(), args[3].c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its write end, so the read below sees end of file as soon as the child
    // exits or fails to start.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return;
    }
    std::string line;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    // Each byte may wait up to 60 s; reading stops at a newline, end of file, an error or a
    // timeout.
    while (poll(&p, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fds[0]);
    m_ready = line == "ready";
}

PaintClient::~PaintClient() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}
