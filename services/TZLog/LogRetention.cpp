/*
 * Finds and deletes a sink's daily log files whose name date lies more than keepDays before
 * today's UTC date. Names are parsed strictly and dates become day counts through timegm. A name
 * that is not exactly the sink's own form, or that names an impossible day, is passed over.
 */
#include "LogRetention.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace LogRetention {
namespace {

// Days since 1970-01-01 of a calendar date; false for a date that does not exist (2021_2_30).
bool dayNumber(int year, int month, int day, long* days) {
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = 12;
    // timegm normalises an impossible day into a real one (30 February becomes a day in early
    // March), so the fields are compared after the call to catch that.
    const std::time_t t = timegm(&date);
    if (t == std::time_t(-1) || date.tm_year != year - 1900 || date.tm_mon != month - 1 ||
        date.tm_mday != day)
        return false;
    *days = long(t / 86400);
    return true;
}

// "<year>_<month>_<day>.log" exactly, as LogFormat::fileName writes it (no leading zeros needed).
bool readDate(const std::string& rest, int* year, int* month, int* day) {
    int used = 0;
    // %n is reached only when ".log" matched, and sscanf does not count it among the 3 fields;
    // otherwise used stays 0.
    if (std::sscanf(rest.c_str(), "%4d_%2d_%2d.log%n", year, month, day, &used) != 3)
        return false;
    // The whole rest must be consumed, and %d would also accept signs and spaces, so those are
    // refused.
    if (size_t(used) != rest.size() || rest.find_first_of("+- ") != std::string::npos)
        return false;
    return true;
}

}  // namespace

std::vector<std::string> expired(const std::vector<std::string>& names, const std::string& id,
                                 const std::tm& todayUtc, int keepDays) {
    std::vector<std::string> old;
    long today = 0;
    if (!dayNumber(todayUtc.tm_year + 1900, todayUtc.tm_mon + 1, todayUtc.tm_mday, &today))
        return old;
    const std::string prefix = id + "_";
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        int year = 0, month = 0, day = 0;
        long dated = 0;
        if (!readDate(name.substr(prefix.size()), &year, &month, &day) ||
            !dayNumber(year, month, day, &dated))
            continue;
        // With keepDays 30 and today 2021-03-31, a file dated 2021_3_1 (30 days old) stays and one
        // dated 2021_2_28 (31 days old) goes.
        if (today - dated > keepDays)
            old.push_back(name);
    }
    return old;
}

std::vector<std::string> removeExpired(const std::string& dir, const std::string& id,
                                       std::time_t now) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.c_str()), closedir);
    if (!folder)
        return names;
    while (const dirent* entry = readdir(folder.get())) {
        // DT_UNKNOWN is kept because some file systems do not fill d_type.
        if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)
            names.emplace_back(entry->d_name);
    }
    std::tm today{};
    gmtime_r(&now, &today);
    std::vector<std::string> removed;
    for (const std::string& name : expired(names, id, today)) {
        if (unlink((dir + "/" + name).c_str()) == 0)
            removed.push_back(name);
    }
    return removed;
}

}  // namespace LogRetention
