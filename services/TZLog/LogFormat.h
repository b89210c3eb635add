#pragma once

#include <cstdarg>
#include <ctime>
#include <string>

// The text of log lines and log file names, shared by every write operation of a sink so the
// three line forms cannot drift apart. Pure functions: safe from any thread.
namespace LogFormat {

// printf-style expansion of fmt, of any length; a null or unusable fmt gives "".
std::string expand(const char* fmt, va_list args);

// "[2019-09-21 08:05:09]   " for log() and log_f().
std::string plainPrefix(const std::tm& local);

// "[2019/09/21 08:05:09]  INFOR  a|f|  7   " for log_l(); null texts print as "".
std::string locatedPrefix(const std::tm& local, const char* level, const char* file,
                          const char* function, int line);

// "dir/id_2020_1_3.log": the UTC date without leading zeros.
std::string fileName(const std::string& dir, const std::string& id, const std::tm& utc);

}  // namespace LogFormat
