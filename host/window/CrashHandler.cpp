#include "CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;

// A stack of its own, so a stack overflow can still be reported.
char g_altStack[64 * 1024];

void write_text(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Decimal text without snprintf, which is not async-signal-safe.
void write_number(int fd, long long value) {
    char digits[24];
    int pos = sizeof(digits) - 1;
    digits[pos] = '\0';
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    do {
        digits[--pos] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && pos > 1);
    if (negative)
        digits[--pos] = '-';
    write_text(fd, digits + pos);
}

const char* signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

}  // namespace

void CrashHandler::install() {
    // backtrace() loads libgcc on its first call, which is not safe inside a handler: do it now.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = &CrashHandler::on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the default action is back in place when the handler re-raises, and a crash
    // inside the handler itself ends the process instead of looping.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
}

void CrashHandler::on_fatal_signal(int signal) {
    const int savedErrno = errno;
    // Always overwritten: the report describes the last crash only.
    const int fd = ::open(kReportFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        write_text(fd, "Kestrova crash report\nsignal: ");
        write_number(fd, signal);
        write_text(fd, " (");
        write_text(fd, signal_name(signal));
        write_text(fd, ")\nprocess: ");
        write_number(fd, static_cast<long long>(::getpid()));
        write_text(fd, "\nthread: ");
        write_number(fd, static_cast<long long>(::syscall(SYS_gettid)));
        write_text(fd, "\nbacktrace:\n");
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        backtrace_symbols_fd(frames, count, fd);
        write_text(fd, "end of report\n");
        ::close(fd);
    }
    errno = savedErrno;
    // The default action is restored (SA_RESETHAND); raising again ends the process with the
    // signal, as if no handler had been installed.
    ::raise(signal);
}
