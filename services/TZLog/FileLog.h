#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

#include "ILog.h"

// A log sink that appends one time-stamped line per call to its file, opening and closing the
// file around every line so it may be moved or deleted between lines. Safe from any thread.
class FileLog : public ILog {
public:
    // The instant stamped on lines (as local time) and on the file name (as UTC date).
    using Clock = std::function<std::time_t()>;

    explicit FileLog(const char* id, Clock clock = systemClock());

    void init() override;

    void setLog(bool on) override;
    bool isLogOn() override;
    std::string setFilePath(const char* dir) override;
    void setTempPathFile(const char* name) override;
    void setId(const char* id) override;
    int log(const char* text) override;
    int log_f(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
    int log_l(const char* level, const char* file, const char* function, int line, const char* fmt,
              ...) override __attribute__((format(printf, 6, 7)));

    static Clock systemClock();

private:
    using PrefixMaker = std::function<std::string(const std::tm& local)>;

    // Opens, writes prefix + message + "\n" and closes, all under m_mutex so lines of
    // concurrent callers never interleave; the time is read inside the lock so the stamps in
    // the file never go backwards.
    int appendLine(const PrefixMaker& prefix, const std::string& message);

    const Clock m_clock;
    std::atomic<bool> m_logOn{true};  // reported only; writing does not consult it

    std::mutex m_mutex;
    FILE* m_file = nullptr;  // guarded by m_mutex; open only during one write
    std::string m_path;      // guarded by m_mutex
    std::string m_id;        // guarded by m_mutex
};
