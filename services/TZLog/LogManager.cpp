#include "LogManager.h"

#include <QDir>

#include "FileLog.h"

IBase* LogManager::m_inst = nullptr;

LogManager::LogManager() : m_logDir(QDir::tempPath().toLocal8Bit().toStdString()) {}

LogManager::~LogManager() = default;

void LogManager::init() {}

ILog* LogManager::registerLogModule(const char* name) {
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_modules.find(name);
    if (found != m_modules.end())
        return found->second.get();

    std::unique_ptr<ILog> sink = makeSink(name);
    m_logFile = sink->setFilePath(m_logDir.c_str());
    ILog* registered = sink.get();
    m_modules.emplace(name, std::move(sink));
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
