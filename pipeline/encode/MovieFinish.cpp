/*
 * Finishes each recording on its own thread and reports the result on the owner thread. begin()
 * counts a pending finish; the worker completes the file, measures what it holds, marks the
 * journal entry finished and posts the report, after which the count drops. wait() joins the
 * workers started so far.
 */
#include "MovieFinish.h"

#include <cmath>

#include "GXAV.h"
#include "GX_MovieFile.h"
#include "GX_RecordingJournal.h"
#include "OwnerThreadRelay.h"

bool FinishedMovie::shortfall() const {
    if (heldSeconds < 0)
        return true;
    const double missing = recordedSeconds - heldSeconds;
    // Example: 100 s recorded and 97 s held leaves 3 s missing, more than max(0.5, 2) = 2, so it
    // is a shortfall.
    return missing > std::max(kShortfallSeconds, kShortfallShare * recordedSeconds);
}

MovieFinish::MovieFinish(OwnerThreadRelay* relay) : m_relay(relay) {}

MovieFinish::~MovieFinish() {
    wait();
}

void MovieFinish::begin(void* recording, const QString& path, double recordedSeconds,
                        std::unique_ptr<GX::GX_JournalEntry> journal, Report report) {
    // Counted before the thread starts, so busy() stays true until the posted report has run.
    ++m_pending;
    std::shared_ptr<GX::GX_JournalEntry> entry(std::move(journal));
    std::lock_guard<std::mutex> lock(m_threadsMutex);
    m_threads.emplace_back([this, recording, path, recordedSeconds, entry, report] {
        FinishedMovie movie;
        movie.path = path;
        movie.recordedSeconds = recordedSeconds;
        char problem[1024] = {};
        movie.complete =
            GXAV_FinishCounted(recording, problem, int(sizeof problem), &movie.counts) != 0;
        movie.problem = QString::fromUtf8(problem);
        const QByteArray utf8 = path.toUtf8();
        movie.heldSeconds = GX::movieSeconds(std::string(utf8.constData(), size_t(utf8.size())));
        // Finished as far as it can be: what is there is whole and readable, so nothing is left
        // for a recovery to do.
        if (entry)
            entry->finished();
        m_relay->post([this, movie, report] {
            if (report)
                report(movie);
            --m_pending;
        });
    });
}

void MovieFinish::wait() {
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        // Joined outside the lock; threads begun after the swap are left for a later call.
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}
