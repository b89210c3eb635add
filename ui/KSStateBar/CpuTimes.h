#pragma once

#include <QString>
#include <optional>

// The system-wide CPU times of the first "cpu" line of /proc/stat, in clock ticks, folded the
// way the load figure needs them: kernel time includes idle time.
struct SystemCpuTimes {
    quint64 idle = 0;
    quint64 kernel = 0;
    quint64 user = 0;
};

// Reads the system CPU times from a /proc/stat-format file; nothing when it cannot be read.
std::optional<SystemCpuTimes> readSystemCpuTimes(const QString& statPath);

// Busy share of the interval between two readings, in percent: above 100 becomes 100, below 0
// becomes 1; an interval without any ticks (nothing measurable) is 0.
double systemLoadBetween(const SystemCpuTimes& before, const SystemCpuTimes& after);

// User plus system time of a process from a /proc/<pid>/stat-format file, in clock ticks.
std::optional<quint64> readProcessCpuTicks(const QString& processStatPath);
