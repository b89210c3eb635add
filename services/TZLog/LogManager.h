#pragma once

#include <atomic>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ILog.h"

// Keeps one log sink per module name and owns the sinks. Safe from any thread; the text that
// logFile() returns stays valid until the next registration.
class LogManager : public ILogManager {
public:
    LogManager();
    ~LogManager() override;

    void init() override;

    ILog* registerLogModule(const char* name) override;
    ILog* logModule(const char* name) override;
    void switchModule(const char* name, bool on) override;
    void log(const char* name, const char* text) override;
    void switchManager(bool on) override;
    void setLogDir(const char* dir) override;
    const char* logFile() override;

    // The plug-in's single object, made by get_plugin_object() and never destroyed.
    static IBase* m_inst;

protected:
    // Makes the sink of a newly registered module (tests give it a fixed clock).
    virtual std::unique_ptr<ILog> makeSink(const char* name);
    // The time that decides which daily logs are past keeping when a module registers.
    virtual std::time_t now() const { return std::time(nullptr); }

private:
    ILog* findSink(const char* name);

    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<ILog>> m_modules;  // guarded by m_mutex
    std::string m_logDir;                                    // guarded by m_mutex
    std::string m_logFile;                                   // guarded by m_mutex
    std::atomic<bool> m_enabled{true};                       // stored only; nothing consults it
};
