#pragma once

#include <QtGlobal>
#include <optional>

// The process's share of the machine between two samples, in percent of all processors.
// Times are in 100-ns units; the process time is its user plus system time already divided by
// the number of processors. Half an interval is added before dividing, so an idle process reads
// about 0.5. Keeps the previous sample; used by one thread only.
class ProcessLoad {
public:
    // A missing process time gives 0 and leaves the previous sample in place.
    double update(qint64 now, std::optional<qint64> processTime);

private:
    bool m_hasSample = false;
    qint64 m_lastNow = 0;
    qint64 m_lastProcess = 0;
};
