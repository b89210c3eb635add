// The memory and I/O counters behind get_memory_usage and get_io_bytes.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ProcessCounters.h"

namespace {

// Writes text to the file name inside dir and returns its path.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// VmRSS gives the resident size and VmData plus VmStk the committed one, both converted from kB to
// bytes.
TEST(ProcessCountersTest, MemoryFieldsAreReadInBytes) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "status",
                                   "Name:\tKestrova\nVmSize:\t  900000 kB\nVmRSS:\t    2048 kB\n"
                                   "VmData:\t    1000 kB\nVmStk:\t     24 kB\n");
    uint64_t resident = 0, committed = 0;
    ASSERT_EQ(readMemoryUsage(path, &resident, &committed), 0);
    // 2048 kB × 1024 = 2097152 bytes.
    EXPECT_EQ(resident, 2048u * 1024);
    // 1000 kB of data plus 24 kB of stack is 1024 kB, 1048576 bytes; VmSize is not used.
    EXPECT_EQ(committed, 1024u * 1024);
    // Either out-value may be null.
    EXPECT_EQ(readMemoryUsage(path, nullptr, &committed), 0);
    EXPECT_EQ(readMemoryUsage(path, &resident, nullptr), 0);
}

// rchar and wchar are taken unscaled; read_bytes and write_bytes (4096 and 0) are not used.
TEST(ProcessCountersTest, IoFieldsAreReadAsTheyStand) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "io",
                                   "rchar: 123456789012\nwchar: 42\nsyscr: 7\nsyscw: 3\n"
                                   "read_bytes: 4096\nwrite_bytes: 0\n");
    uint64_t read = 0, written = 0;
    ASSERT_EQ(readIoBytes(path, &read, &written), 0);
    // A value above 32 bits, so the count must be kept in 64 bits.
    EXPECT_EQ(read, 123456789012u);
    EXPECT_EQ(written, 42u);
}

// A missing file or missing field gives -1 and leaves both outputs unchanged; the partial file has
// VmRSS without VmData and rchar without wchar.
TEST(ProcessCountersTest, MissingFilesOrFieldsFail) {
    QTemporaryDir dir;
    uint64_t a = 7, b = 7;
    EXPECT_EQ(readMemoryUsage(dir.filePath("missing"), &a, &b), -1);
    EXPECT_EQ(readIoBytes(dir.filePath("missing"), &a, &b), -1);
    const QString partial = writeFile(dir, "partial", "VmRSS:\t 1 kB\nrchar: 5\n");
    EXPECT_EQ(readMemoryUsage(partial, &a, &b), -1);
    EXPECT_EQ(readIoBytes(partial, &a, &b), -1);
    // The 7s prove neither function writes an output before all its fields were found.
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 7u);
}

// The exported functions read the running process itself, so both memory figures must be positive.
TEST(ProcessCountersTest, ExportsReadThisProcess) {
    uint64_t resident = 0, committed = 0;
    ASSERT_EQ(get_memory_usage(&resident, &committed), 0);
    EXPECT_GT(resident, 0u);
    EXPECT_GT(committed, 0u);
    uint64_t read = 0, written = 0;
    // The memory check above has already run when the I/O part is skipped.
    if (!QFile::exists(QStringLiteral("/proc/self/io")))
        GTEST_SKIP() << "no /proc/self/io on this kernel";
    ASSERT_EQ(get_io_bytes(&read, &written), 0);
    EXPECT_GT(read, 0u);  // the program's libraries were read at least
}

}  // namespace
