// Runs one recorder as a child process and measures it.
//
//   capture_measure --stop-after S [--bound B] [--report FILE] -- PROGRAM ARGS...
//
// Sends SIGINT to the child S seconds after starting it (both recorders finish their file on
// SIGINT), kills it if it is still alive B (60) seconds later, and prints key=value lines:
//   wall_s       start of the child to its exit
//   signal_s     start of the child to the stop signal
//   user_s sys_s CPU time of the child and all its threads (wait4's rusage)
//   cpu_share    (user + sys) / (wall x online cores): the share of the whole machine
//   peak_rss_kb  the larger of rusage's maximum resident set and the last VmHWM sampled from
//                /proc/<pid>/status every 50 ms
//   exit         the child's exit status (or 128 + signal)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

long vmHwmKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double stopAfter = -1, bound = 60;
    const char* reportPath = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            break;
        if (!std::strcmp(argv[i], "--stop-after")) stopAfter = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--bound")) bound = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--report")) reportPath = argv[++i];
    }
    if (i >= argc || stopAfter < 0) {
        std::fprintf(stderr, "usage: capture_measure --stop-after S [--bound B] -- PROGRAM ...\n");
        return 2;
    }
    const double start = now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    long hwm = 0;
    double signalAt = -1;
    bool killed = false;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        hwm = std::max(hwm, vmHwmKb(pid));
        const double t = now() - start;
        if (signalAt < 0 && t >= stopAfter) {
            kill(pid, SIGINT);
            signalAt = t;
        }
        if (!killed && t >= stopAfter + bound) {
            kill(pid, SIGKILL);
            killed = true;
        }
        usleep(50000);
    }
    const double wall = now() - start;
    const double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6;
    const double sys = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    FILE* report = reportPath ? std::fopen(reportPath, "w") : stdout;
    if (!report) {
        std::perror(reportPath);
        return 1;
    }
    std::fprintf(report, "wall_s=%.3f\nsignal_s=%.3f\nuser_s=%.3f\nsys_s=%.3f\ncpu_share=%.4f\n"
                "peak_rss_kb=%ld\nexit=%d\n",
                wall, signalAt, user, sys, (user + sys) / (wall * cores),
                std::max(hwm, long(usage.ru_maxrss)),
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    if (report != stdout)
        std::fclose(report);
    return 0;
}
