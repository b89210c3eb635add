/*
 * Samples CPU load on its own thread. run() repeats sampleOnce(), using waitInterval() as the
 * wait, and hands each report to the callback until a stop request ends a wait. stop() sets the
 * flag under the mutex, wakes the waiter and then joins the thread.
 */
#include "CpuMonitor.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <ctime>

#include "CpuTimes.h"

namespace {

constexpr qint64 kUnitsPerSecond = 10'000'000;  // 100-ns units

qint64 monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 3 s and 500 ns give 30,000,005 units.
    return qint64(ts.tv_sec) * kUnitsPerSecond + ts.tv_nsec / 100;
}

// The process's CPU time spread over all processors, in 100-ns units.
std::optional<qint64> processTimePerCpu(const QString& path) {
    // Both values are read once and cached; sysconf gives -1 on failure, which the check below
    // turns into no reading.
    static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    static const long processors = qMax(1L, sysconf(_SC_NPROCESSORS_ONLN));
    const std::optional<quint64> ticks = readProcessCpuTicks(path);
    if (!ticks || ticksPerSecond <= 0)
        return std::nullopt;
    // At 100 ticks per second each tick is 100,000 units, so 250 ticks on 4 processors give
    // 6,250,000.
    return qint64(*ticks) * (kUnitsPerSecond / ticksPerSecond) / processors;
}

}  // namespace

CpuMonitor::CpuMonitor(const CpuSources& sources, Report report)
    : m_sources(sources), m_report(std::move(report)) {}

CpuMonitor::~CpuMonitor() {
    stop();
}

void CpuMonitor::stop() {
    {
        QMutexLocker lock(&m_mutex);
        m_stopRequested = true;
        m_wake.wakeAll();
    }
    // The join happens after the lock is released, because the thread needs the mutex to leave
    // waitInterval().
    wait();
}

bool CpuMonitor::waitInterval() {
    QMutexLocker lock(&m_mutex);
    // The deadline is fixed before the loop, so a spurious wake-up does not restart the interval.
    QDeadlineTimer deadline(m_sources.intervalMs);
    while (!m_stopRequested) {
        if (!m_wake.wait(&m_mutex, deadline))
            return !m_stopRequested;
    }
    return false;
}

bool CpuMonitor::sampleOnce(const Wait& wait, CpuReport* report) {
    const std::optional<SystemCpuTimes> before = readSystemCpuTimes(m_sources.systemStat);
    if (!wait())
        return false;
    const std::optional<SystemCpuTimes> after = readSystemCpuTimes(m_sources.systemStat);
    report->system = before && after ? systemLoadBetween(*before, *after) : -1;
    report->process =
        m_processLoad.update(monotonicNow(), processTimePerCpu(m_sources.processStat));
    return true;
}

void CpuMonitor::run() {
    const Wait wait = [this] { return waitInterval(); };
    CpuReport report;
    while (sampleOnce(wait, &report)) {
        if (m_report)
            m_report(report);
    }
}
