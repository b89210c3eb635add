/*
 * Builds the text of log lines and file names from printf-style formats. expand measures the
 * result, then fills a string of exactly that length. The two prefixes and fileName all go through
 * the private format wrapper, so every piece of text ends up in expand.
 */
#include "LogFormat.h"

#include <cstdio>

namespace LogFormat {
namespace {

const char* orEmpty(const char* text) {
    return text ? text : "";
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = expand(fmt, args);
    va_end(args);
    return text;
}

}  // namespace

std::string expand(const char* fmt, va_list args) {
    if (!fmt)
        return std::string();
    // Measure first, then format into a string of exactly that size: no fixed buffer to
    // overflow or truncate, whatever the length of the message or path.
    va_list measure;
    // vsnprintf consumes the list it reads, so the measuring pass works on a copy and args stays
    // usable for the second pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    // A negative length is a formatting error and zero is an empty message; both give an empty
    // string.
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    // size()+1 lets vsnprintf put its terminator in the slot std::string keeps after its last
    // character, so all length characters fit.
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

std::string plainPrefix(const std::tm& local) {
    // tm_year counts from 1900 and tm_mon from 0, so 119 and 8 print as 2019-09.
    return format("[%04d-%02d-%02d %02d:%02d:%02d]   ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::string locatedPrefix(const std::tm& local, const char* level, const char* file,
                          const char* function, int line) {
    return format("[%04d/%02d/%02d %02d:%02d:%02d]  %s  %s|%s|%3d   ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  orEmpty(level), orEmpty(file), orEmpty(function), line);
}

std::string fileName(const std::string& dir, const std::string& id, const std::tm& utc) {
    return format("%s/%s_%d_%d_%d.log", dir.c_str(), id.c_str(), utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday);
}

}  // namespace LogFormat
