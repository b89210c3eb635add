#pragma once

#include <QString>
#include <cstdint>

// Memory and I/O counters of a process, read from files in the format of /proc/<pid>/status and
// /proc/<pid>/io (tests give files of their own). Each out-value may be null. 0 on success, -1
// when the file cannot be read or lacks a field.

// Resident set (VmRSS) and private memory the process holds (VmData + VmStk), in bytes.
int readMemoryUsage(const QString& statusPath, uint64_t* resident, uint64_t* committed);
// All bytes the process read and wrote through system calls (rchar, wchar).
int readIoBytes(const QString& ioPath, uint64_t* read, uint64_t* written);

// The library's plain exports for this process; nothing in Kestrova calls them.
extern "C" __attribute__((visibility("default"))) int get_memory_usage(uint64_t* mem,
                                                                       uint64_t* vmem);
extern "C" __attribute__((visibility("default"))) int get_io_bytes(uint64_t* read,
                                                                   uint64_t* write);
