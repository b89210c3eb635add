/*
 * Runs a thread that waits the given number of seconds on a condition variable. Unless the
 * destructor disarms it first, the thread prints a message and ends the process at once with the
 * exit code last set.
 */
#include "RecordWatchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

RecordWatchdog::RecordWatchdog(int seconds, int exitCode) : m_exitCode(exitCode) {
    m_thread = std::thread([this, seconds] { watch(seconds); });
}

RecordWatchdog::~RecordWatchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_disarmed = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void RecordWatchdog::watch(int seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wake-ups and a disarm that came before the wait began; true
    // means disarmed, so the thread returns quietly.
    if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_disarmed; }))
        return;
    std::fprintf(stderr,
                 "Kestrova: the scripted recording did not end within %d s; giving up "
                 "(the output may be incomplete).\n",
                 seconds);
    std::fflush(stderr);
    // No clean-up: whatever is stuck would hold up an orderly exit as well.
    std::_Exit(m_exitCode.load());
}
