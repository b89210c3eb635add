/*
 * Turns SIGINT, SIGTERM and SIGHUP into a Qt signal: the handler writes the signal number as one
 * byte into a socket pair, and a notifier on the other end reads it on the GUI thread and emits
 * received(). install() opens the pair before it builds the object, because the constructor's
 * notifier watches g_pipe[0].
 */
#include "SignalStop.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_seen{0};

extern "C" void on_signal(int number) {
    // fetch_add returns the count before this call, so the first signal sees 0 and is passed on,
    // and any later one ends the process at once.
    if (g_seen.fetch_add(1) > 0)
        _exit(128 + number);  // the second one: the user wants out now
    // errno is restored because write() may change it underneath the code the signal interrupted.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalStop* SignalStop::install(QObject* parent) {
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return nullptr;
    auto* stop = new SignalStop(parent);
    struct sigaction action {};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
    return stop;
}

const char* SignalStop::name_of(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

SignalStop::SignalStop(QObject* parent) : QObject(parent) {
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalStop::read_pipe);
}

void SignalStop::read_pipe() {
    char byte = 0;
    if (::read(g_pipe[0], &byte, 1) == 1)
        emit received(static_cast<unsigned char>(byte));
}
