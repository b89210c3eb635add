#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

// Records the (a, b) calls of a full_signal callback from any thread and lets a test wait for
// a given call.
class SignalRecorder {
public:
    static void callback(int a, int b, void* self) {
        static_cast<SignalRecorder*>(self)->record(a, b);
    }

    void record(int a, int b) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.emplace_back(a, b);
        m_changed.notify_all();
    }

    std::vector<std::pair<int, int>> calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    int count(int a, int b) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const auto& call : m_calls) {
            n += call == std::make_pair(a, b);
        }
        return n;
    }

    // Waits until a call (a, b) has been recorded; false after a generous bound, so a broken
    // build fails instead of hanging.
    bool waitFor(int a, int b) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const auto& call : m_calls) {
                if (call == std::make_pair(a, b)) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> m_calls;
};
