#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Last guard of a scripted recording: ends the process after a fixed time even when the GUI
// thread is stuck (a hung device or encoder), since a script must never wait forever. The
// scripted run ends itself earlier in the normal way; this only fires when that did not work.
// Any thread.
class RecordWatchdog {
public:
    RecordWatchdog(int seconds, int exitCode);
    // Disarms it; waits for its thread, which wakes at once.
    ~RecordWatchdog();
    RecordWatchdog(const RecordWatchdog&) = delete;
    RecordWatchdog& operator=(const RecordWatchdog&) = delete;

    // The status the process ends with when the time runs out.
    void set_exit_code(int code) { m_exitCode = code; }

private:
    void watch(int seconds);

    std::atomic<int> m_exitCode;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_disarmed = false;
    std::thread m_thread;
};
