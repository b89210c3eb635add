/*
 * Collects every log call as one line under a mutex. Readers get a copy of the lines, so count()
 * does its matching outside the lock.
 */
#include "TestLog.h"

#include <cstdarg>

QStringList TestLog::lines() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}

int TestLog::count(const QString& part) const {
    int n = 0;
    for (const QString& line : lines())
        if (line.contains(part))
            ++n;
    return n;
}

void TestLog::add(const QString& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.append(line);
}

int TestLog::log(const char* text) {
    // A null text is stored as an empty line, so each call still adds exactly one line.
    add(QString::fromUtf8(text ? text : ""));
    return 1;
}

int TestLog::log_f(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The text is formatted printf-style and added whole, so a format containing newlines still
    // makes a single entry.
    const QString text = QString::vasprintf(fmt, args);
    va_end(args);
    add(text);
    return 1;
}

// The file and line arguments are dropped. For example, level "warn", function "start" and text
// "x" are stored as "warn|start|x".
int TestLog::log_l(const char* level, const char*, const char* function, int, const char* fmt,
                   ...) {
    va_list args;
    va_start(args, fmt);
    const QString text = QString::vasprintf(fmt, args);
    va_end(args);
    add(QStringLiteral("%1|%2|%3")
            .arg(QString::fromUtf8(level), QString::fromUtf8(function), text));
    return 1;
}
