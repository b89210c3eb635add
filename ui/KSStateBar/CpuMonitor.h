#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <functional>

#include "ProcessLoad.h"

// Where the CPU figures come from; tests point the paths at files of their own.
struct CpuSources {
    QString systemStat = QStringLiteral("/proc/stat");
    QString processStat = QStringLiteral("/proc/self/stat");
    int intervalMs = 2000;
};

// One CPU report: the system load (-1 when /proc/stat could not be read) and the process load.
struct CpuReport {
    double system = -1;
    double process = 0;
};

// The status bar's sampling thread: every interval it measures the system load across the
// interval and the process load since the last report, and hands both to the report callback.
// Thread contract: start()/stop() and the destructor on the owning thread; the callback runs on
// the sampling thread; m_stopRequested is reachable only under m_mutex.
class CpuMonitor : public QThread {
public:
    using Report = std::function<void(const CpuReport&)>;
    // Waits one interval; false when the wait was ended by a stop request.
    using Wait = std::function<bool()>;

    CpuMonitor(const CpuSources& sources, Report report);
    ~CpuMonitor() override;

    // Ends the thread and waits for it; a running wait is cut short.
    void stop();

    // One measurement: read, wait, read. The wait happens even when the first reading fails,
    // so a missing /proc/stat cannot turn the thread into a busy loop. Returns false when the
    // wait was interrupted (no report then).
    bool sampleOnce(const Wait& wait, CpuReport* report);

protected:
    void run() override;

private:
    bool waitInterval();

    const CpuSources m_sources;
    const Report m_report;
    ProcessLoad m_processLoad;  // sampling thread only
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stopRequested = false;
};
