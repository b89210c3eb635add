#pragma once

#include <QStringList>
#include <mutex>

#include "ILog.h"

// A log sink that keeps its lines in memory: "<level>|<function>|<message>" for located entries,
// the plain text otherwise. Safe from any thread.
class TestLog : public ILog {
public:
    QStringList lines() const;
    bool contains(const QString& line) const { return lines().contains(line); }
    // How many lines contain `part`.
    int count(const QString& part) const;

    void init() override {}
    void setLog(bool) override {}
    bool isLogOn() override { return true; }
    std::string setFilePath(const char*) override { return {}; }
    void setTempPathFile(const char*) override {}
    void setId(const char*) override {}
    int log(const char* text) override;
    int log_f(const char* fmt, ...) override;
    int log_l(const char* level, const char* file, const char* function, int line, const char* fmt,
              ...) override;

private:
    void add(const QString& line);

    mutable std::mutex m_lock;
    QStringList m_lines;  // guarded by m_lock
};
