// A log that cannot be written loses its lines quietly; the program must carry on.

#include <gtest/gtest.h>

#include <QDir>
#include <cstdio>
#include <string>

#include "FileLog.h"
#include "LogTestSupport.h"

using namespace LogTestSupport;

namespace {

// Midnight UTC on 3 January 2020, so every composed path ends in "_2020_1_3.log", the name that
// the FileNameIsAFolder case blocks and that the long-path test expects.
const std::time_t kInstant = utcInstant(2020, 1, 3, 0, 0, 0);

FileLog::Clock fixedClock() {
    return [] { return kInstant; };
}

// All three write forms must report 0 even when the file cannot be opened, so a failing log never
// turns into an error for the caller.
void expectEveryWriteReturnsZero(FileLog& sink) {
    EXPECT_EQ(sink.log("x"), 0);
    EXPECT_EQ(sink.log_f("%d", 1), 0);
    EXPECT_EQ(sink.log_l("ERROR", "a.cpp", "f", 3, "y"), 0);
}

enum class Place { UnderARegularFile, MissingFolder, FileNameIsAFolder };

class FileLogUnwritableTest : public testing::TestWithParam<Place> {
protected:
    LogFolder folder;
};

TEST_P(FileLogUnwritableTest, WritesReturnZeroAndLeaveNoFile) {
    std::string dir;
    switch (GetParam()) {
        case Place::UnderARegularFile: {
            // Tests run as root, so a folder below a regular file stands in for "no permission".
            dir = folder.file("plain-file");
            // A regular file is created under the folder's name, so "plain-file/logs" can never be
            // opened as a folder.
            std::FILE* plain = std::fopen(dir.c_str(), "w");
            ASSERT_NE(plain, nullptr);
            std::fclose(plain);
            dir += "/logs";
            break;
        }
        case Place::MissingFolder:
            dir = folder.file("missing");
            break;
        case Place::FileNameIsAFolder:
            dir = folder.path();
            // The folder is usable, but a directory already sits at the exact file name, so
            // opening it to append fails.
            ASSERT_TRUE(
                QDir().mkpath(QString::fromStdString(folder.file("Kestrova_2020_1_3.log"))));
            break;
    }
    FileLog sink("Kestrova", fixedClock());
    const std::string path = sink.setFilePath(dir.c_str());

    expectEveryWriteReturnsZero(sink);

    // In the FileNameIsAFolder case the path exists as the directory made above, so the absence
    // check is left out.
    if (GetParam() != Place::FileNameIsAFolder) {
        EXPECT_FALSE(fileExists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Places, FileLogUnwritableTest,
                         testing::Values(Place::UnderARegularFile, Place::MissingFolder,
                                         Place::FileNameIsAFolder));

TEST(FileLogLongPathTest, OverlongPathIsKeptWholeAndWritesFailQuietly) {
    // A 5000-byte folder and a 300-byte id exceed the usual path and name limits. The expected
    // path is 5000 + 1 + 300 + 13 = 5314 bytes, compared whole, so nothing may be cut.
    const std::string dir(5000, 'd');
    const std::string id(300, 'i');
    FileLog sink(id.c_str(), fixedClock());

    const std::string path = sink.setFilePath(dir.c_str());

    EXPECT_EQ(path, dir + "/" + id + "_2020_1_3.log");
    expectEveryWriteReturnsZero(sink);
}

TEST(FileLogLongPathTest, LongValidPathIsWrittenWhole) {
    // About 1600 bytes: far beyond the 260 or 512 bytes of a fixed buffer, within PATH_MAX.
    LogFolder folder;
    std::string dir = folder.path();
    // Each of the eight levels adds "/" plus 200 letters ('a' to 'h'), which is 1608 bytes. Every
    // single name stays under the usual 255-byte limit.
    for (int depth = 0; depth < 8; ++depth)
        dir += "/" + std::string(200, 'a' + depth);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    FileLog sink("Kestrova", fixedClock());

    const std::string path = sink.setFilePath(dir.c_str());
    EXPECT_EQ(sink.log("deep"), 0);

    EXPECT_EQ(path, dir + "/Kestrova_2020_1_3.log");
    // Three spaces separate the timestamp from the message in a plain line.
    EXPECT_NE(readFile(path).find("   deep\n"), std::string::npos);
}

}  // namespace
