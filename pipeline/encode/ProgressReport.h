#pragma once

#include <QString>
#include <atomic>

// Turns the library's progress calls (writer queue capacity, packets waiting) into status-bar
// texts, one text for every 50 calls so the status bar is not flooded.
// Thread contract: any thread (the counter is atomic; the library calls from its threads).
class ProgressReport {
public:
    static constexpr int kCallsPerText = 50;

    // "(*^ω^*)[ capacity / queued ]", or "(´´´;︵;```)[ capacity / queued ]" while the writer's
    // queue has at most two free places left (the output is not keeping up).
    static QString text(int capacity, int queued);

    // Counts one call; true on every 50th, when the count starts again from 0.
    bool count();

private:
    std::atomic<int> m_calls{0};
};
