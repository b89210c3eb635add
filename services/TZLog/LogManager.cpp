/*
 * Owns one sink per module name, each made on its first registration in the log folder in force at
 * that moment. Later look-ups, switches and writes find the sink by name under the mutex.
 * Registering also removes the module's expired daily files and writes a report of them into the
 * new sink. logFile reports the path of the sink registered last.
 */
#include "LogManager.h"

#include <QDir>

#include "FileLog.h"
#include "LogRetention.h"

IBase* LogManager::m_inst = nullptr;

LogManager::LogManager() : m_logDir(QDir::tempPath().toLocal8Bit().toStdString()) {}

LogManager::~LogManager() = default;

void LogManager::init() {}

ILog* LogManager::registerLogModule(const char* name) {
    if (!name)
        return nullptr;
    // The lock is held to the end of the method, through the file removal and the report line.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_modules.find(name);
    // A repeat registration returns the existing sink and leaves logFile and the old files alone.
    if (found != m_modules.end())
        return found->second.get();

    std::unique_ptr<ILog> sink = makeSink(name);
    // The sink keeps the folder in force now; a later setLogDir only affects sinks registered
    // after it.
    m_logFile = sink->setFilePath(m_logDir.c_str());
    ILog* registered = sink.get();
    m_modules.emplace(name, std::move(sink));

    // The program registers its sinks once, at start: the time to drop logs past keeping.
    const std::vector<std::string> removed =
        LogRetention::removeExpired(m_logDir, name, now());
    if (!removed.empty()) {
        std::string names;
        for (const std::string& file : removed)
            names += (names.empty() ? "" : ", ") + file;
        registered->log_f("removed %d log files older than %d days: %s", int(removed.size()),
                          LogRetention::kKeepDays, names.c_str());
    }
    return registered;
}

ILog* LogManager::logModule(const char* name) {
    return findSink(name);
}

void LogManager::switchModule(const char* name, bool on) {
    if (ILog* sink = findSink(name))
        sink->setLog(on);
}

void LogManager::log(const char* name, const char* text) {
    // Sinks live as long as the manager, so writing outside the lock is safe and keeps one
    // module's slow disk from blocking look-ups of the others.
    if (ILog* sink = findSink(name))
        sink->log(text);
}

void LogManager::switchManager(bool on) {
    m_enabled = on;
}

void LogManager::setLogDir(const char* dir) {
    if (!dir)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logDir = dir;
}

const char* LogManager::logFile() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logFile.c_str();
}

std::unique_ptr<ILog> LogManager::makeSink(const char* name) {
    return std::make_unique<FileLog>(name);
}

ILog* LogManager::findSink(const char* name) {
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_modules.find(name);
    return found == m_modules.end() ? nullptr : found->second.get();
}
