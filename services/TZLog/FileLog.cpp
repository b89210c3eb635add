#include "FileLog.h"

#include <QDir>
#include <cstdarg>

#include "LogFormat.h"

FileLog::FileLog(const char* id, Clock clock) : m_clock(std::move(clock)) {
    setId(id);
    // Only a provisional place: the manager moves the sink to its log folder before any write.
    setTempPathFile(id);
}

void FileLog::init() {}

FileLog::Clock FileLog::systemClock() {
    return [] { return std::time(nullptr); };
}

void FileLog::setLog(bool on) {
    m_logOn = on;
}

bool FileLog::isLogOn() {
    return m_logOn;
}

std::string FileLog::setFilePath(const char* dir) {
    if (!dir)
        return std::string();
    const std::time_t now = m_clock();
    std::tm utc{};
    gmtime_r(&now, &utc);
    // Composed once: a run that passes midnight keeps writing to the file it started with.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = LogFormat::fileName(dir, m_id, utc);
    return m_path;
}

void FileLog::setTempPathFile(const char* name) {
    if (!name)
        return;
    const QByteArray dir = (QDir::tempPath() + "/" + QString::fromUtf8(name)).toUtf8();
    setFilePath(dir.constData());
}

void FileLog::setId(const char* id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_id = id ? id : "";
}

int FileLog::log(const char* text) {
    return appendLine(&LogFormat::plainPrefix, text ? text : "");
}

int FileLog::log_f(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string message = LogFormat::expand(fmt, args);
    va_end(args);
    return appendLine(&LogFormat::plainPrefix, message);
}

int FileLog::log_l(const char* level, const char* file, const char* function, int line,
                   const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string message = LogFormat::expand(fmt, args);
    va_end(args);
    return appendLine(
        [&](const std::tm& local) {
            return LogFormat::locatedPrefix(local, level, file, function, line);
        },
        message);
}

int FileLog::appendLine(const PrefixMaker& prefix, const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        m_file = std::fopen(m_path.c_str(), "a+");
    // A folder that is missing or cannot be written loses the line quietly: logging must
    // never stop the program.
    if (!m_file)
        return 0;

    const std::time_t now = m_clock();
    std::tm local{};
    localtime_r(&now, &local);
    const std::string line = prefix(local) + message + "\n";

    const size_t written = std::fwrite(line.data(), 1, line.size(), m_file);
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    return written == line.size() ? closed : EOF;
}
