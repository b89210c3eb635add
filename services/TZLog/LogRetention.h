#pragma once

#include <ctime>
#include <string>
#include <vector>

// How long daily log files are kept: a sink's files ("<id>_<year>_<month>_<day>.log", UTC date)
// dated more than kKeepDays before today go when the sink is registered at start, so the log
// folder does not grow without bound. Only the date in the name counts (a copied or touched
// file keeps its day); files of other sinks and anything else in the folder are never touched.
// Pure functions and plain file removal: safe from any thread.
namespace LogRetention {

constexpr int kKeepDays = 30;

// The names among `names` that are id's daily logs older than keepDays before today.
std::vector<std::string> expired(const std::vector<std::string>& names, const std::string& id,
                                 const std::tm& todayUtc, int keepDays = kKeepDays);

// Removes id's expired daily logs from dir; returns the names it removed.
std::vector<std::string> removeExpired(const std::string& dir, const std::string& id,
                                       std::time_t now);

}  // namespace LogRetention
