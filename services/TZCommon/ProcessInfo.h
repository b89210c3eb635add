#pragma once

#include <map>
#include <string>

// What /proc tells about the running processes. Stateless: any thread.
namespace ProcessInfo {

// Process id -> executable file name (without folder) of every process; kernel threads and
// processes whose executable cannot be read give their command name. When /proc cannot be read
// "opendir(/proc)调用失败!\n" is written to standard output and the map is empty.
std::map<int, std::string> processMap();

// True when some running process executes the file at path (same device and inode, so links and
// other spellings of the path count too). A missing file writes "exe file not exist: %s\n" to the
// error stream and gives false.
bool isExeRunning(const char* path);

// True when the process may inspect other processes (CAP_SYS_PTRACE in its effective set), the
// Linux counterpart of holding the debug privilege. Linux grants nothing at run time, so this
// only reports; it changes nothing.
bool canDebugOtherProcesses();

}  // namespace ProcessInfo
