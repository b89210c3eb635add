#pragma once

#include <string>

#include "IBase.h"

// A log sink: appends time-stamped lines to one file. Safe to call from any thread.
class ILog : public IBase {
public:
    ~ILog() override;

    virtual void setLog(bool on) = 0;
    virtual bool isLogOn() = 0;
    virtual std::string setFilePath(const char* dir) = 0;
    virtual void setTempPathFile(const char* name) = 0;
    virtual void setId(const char* id) = 0;
    virtual int log(const char* text) = 0;
    virtual int log_f(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual int log_l(const char* level, const char* file, const char* function, int line,
                      const char* fmt, ...) __attribute__((format(printf, 6, 7))) = 0;
};

// Keeps one sink per module name. Registration happens at start-up on the GUI thread.
class ILogManager : public IBase {
public:
    ~ILogManager() override;

    virtual ILog* registerLogModule(const char* name) = 0;
    virtual ILog* logModule(const char* name) = 0;
    virtual void switchModule(const char* name, bool on) = 0;
    virtual void log(const char* name, const char* text) = 0;
    virtual void switchManager(bool on) = 0;
    virtual void setLogDir(const char* dir) = 0;
    virtual const char* logFile() = 0;
};

// Located log entry: KS_LOG(m_log, "INFOR", "text %d", n)
#define KS_LOG(sink, level, ...)                                          \
    do {                                                                  \
        if (sink) (sink)->log_l(level, __FILE__, __func__, __LINE__, __VA_ARGS__); \
    } while (0)
