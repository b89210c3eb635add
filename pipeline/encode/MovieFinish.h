#pragma once

#include <QString>

#include "GXAV.h"
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class OwnerThreadRelay;
namespace GX {
class GX_JournalEntry;
}

// What a finished file recording holds, against the time it was recorded (pauses excluded).
struct FinishedMovie {
    QString path;
    bool complete = false;  // every packet and the trailer written (an .mp4 made ordinary)
    QString problem;        // why not complete
    double recordedSeconds = 0;
    double heldSeconds = -1;  // what a reader finds in the file; < 0: unreadable
    GXAV_Counts counts{};     // the recording's final frame and sound counts

    // A shortfall beyond kShortfallShare of the recorded time, and at least kShortfallSeconds,
    // is a failed recording, whatever the writer reported.
    static constexpr double kShortfallShare = 0.02;
    static constexpr double kShortfallSeconds = 0.5;
    bool shortfall() const;
};

// Finishes file recordings off the owner thread: waits for the library to write every packet and
// the trailer (never abandoned, however slow the disk), turns the fragmented .mp4 into an
// ordinary one, measures what the file holds, removes the recording's journal entry and reports
// the result on the owner thread. The owner thread never waits for a disk, except in wait().
// Thread contract: begin(), busy() and wait() on the owner thread; the report runs there too.
class MovieFinish {
public:
    using Report = std::function<void(const FinishedMovie&)>;

    explicit MovieFinish(OwnerThreadRelay* relay);
    // Waits for every finish still running (the process must not end under a half-written file).
    ~MovieFinish();

    // recording: what GXAV_Detach returned; the journal entry goes once the file is finished.
    void begin(void* recording, const QString& path, double recordedSeconds,
               std::unique_ptr<GX::GX_JournalEntry> journal, Report report);
    // A finish is running or its report has not run yet.
    bool busy() const { return m_pending.load() > 0; }
    // Waits until every file is finished; their reports run later, if the event loop still runs.
    void wait();

private:
    OwnerThreadRelay* m_relay;
    std::atomic<int> m_pending{0};
    std::mutex m_threadsMutex;  // guards m_threads
    std::list<std::thread> m_threads;
};
