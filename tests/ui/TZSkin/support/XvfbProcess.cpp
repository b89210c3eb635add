/*
 * Runs Xvfb as a child process for the tests. start() forks, and the child execs Xvfb with the
 * write end of a pipe passed as -displayfd. The parent reads the display number from the read end
 * of that pipe. stop() sends SIGTERM and reaps the child; it does nothing once m_pid is reset, so
 * the destructor may call it after an earlier stop() or a failed start().
 */
#include "XvfbProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

std::string XvfbProcess::start() {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (m_pid == 0) {
        // The server must not outlive a test program that crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after the prctl call; a parent already
        // gone shows as a different getppid(), and the child then quits.
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
               "-nolisten", "tcp", "-ac", "-noreset", "+extension", "MIT-SHM",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With its own write end closed, the parent sees EOF if Xvfb exits without writing.
    close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    // Xvfb writes the display number and a line end once it accepts clients.
    while (poll(&pfd, 1, 30000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        stop();
        return {};
    }
    return ":" + number;
}

void XvfbProcess::stop() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}
