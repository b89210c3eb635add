/*
 * These tests pin down the exact bytes that FileLog writes for its three write calls. Plain lines
 * look like "[YYYY-MM-DD hh:mm:ss]" followed by three spaces and the text. Located lines use
 * slashes in the date, then level, "file|function|", a line number padded to three columns, three
 * spaces and the message. Each case starts from a fresh fixture whose clock is fixed at 08:05:09
 * local time, so the whole file can be compared. The last tests show that lines are appended, that
 * the file is reopened for every line, and that switching the sink off does not stop writing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "FileLog.h"
#include "LogTestSupport.h"

using namespace LogTestSupport;

namespace {

// A sink in a fresh folder whose clock stands at 2019-09-21 08:05:09 local time.
class FileLogLineTest : public testing::Test {
protected:
    // Members are built in declaration order (folder, sink, path). This makes the folder exist and
    // the sink be built before setFilePath runs, so reordering the fields would break the
    // initializer.
    FileLogLineTest()
        : sink("Kestrova", [] { return localInstant(2019, 9, 21, 8, 5, 9); }),
          path(sink.setFilePath(folder.path().c_str())) {}

    LogFolder folder;
    FileLog sink;
    const std::string path;
};

// The name becomes the test's suffix through the generator lambda, so it must be a valid test
// identifier.
struct LineCase {
    const char* name;
    std::function<int(FileLog&)> write;
    std::string expected;
};

class FileLogLineFormatTest : public FileLogLineTest,
                              public testing::WithParamInterface<LineCase> {};

// Each case gets a new fixture and writes once, so the file must hold exactly one line.
TEST_P(FileLogLineFormatTest, WritesExactlyOneLine) {
    EXPECT_EQ(GetParam().write(sink), 0);
    EXPECT_EQ(readFile(path), GetParam().expected);
}

// 100000 bytes makes sure the formatted message is not cut by a fixed-size buffer.
const std::string kLongText(100000, 'q');

INSTANTIATE_TEST_SUITE_P(
    Forms, FileLogLineFormatTest,
    testing::Values(
        LineCase{"Plain", [](FileLog& s) { return s.log("x"); }, "[2019-09-21 08:05:09]   x\n"},
        LineCase{"PlainKeepsPercentSigns", [](FileLog& s) { return s.log("100% %d"); },
                 "[2019-09-21 08:05:09]   100% %d\n"},
        LineCase{"PlainNull", [](FileLog& s) { return s.log(nullptr); },
                 "[2019-09-21 08:05:09]   \n"},
        LineCase{"Formatted", [](FileLog& s) { return s.log_f("a=%d b=%s %%", 1, "z"); },
                 "[2019-09-21 08:05:09]   a=1 b=z %\n"},
        LineCase{"Located", [](FileLog& s) { return s.log_l("INFOR", "a", "f", 7, "n=%d", 3); },
                 "[2019/09/21 08:05:09]  INFOR  a|f|  7   n=3\n"},
        LineCase{"LocatedWideLineNumber",
                 [](FileLog& s) {
                     // 1234 is wider than the three padded columns and is printed in full, as is a
                     // single digit padded to "  7".
                     return s.log_l("ERROR", "/src/KSEncode/Encode.cpp", "recv_msg", 1234,
                                    "%s is not set ...", "MovieRect");
                 },
                 "[2019/09/21 08:05:09]  ERROR  /src/KSEncode/Encode.cpp|recv_msg|1234   "
                 "MovieRect is not set ...\n"},
        LineCase{"LocatedNulls",
                 [](FileLog& s) { return s.log_l(nullptr, nullptr, nullptr, -5, nullptr); },
                 "[2019/09/21 08:05:09]    || -5   \n"},
        LineCase{"ChineseBytesUnchanged", [](FileLog& s) { return s.log("文件已保存到目录"); },
                 "[2019-09-21 08:05:09]   文件已保存到目录\n"},
        LineCase{"LongMessageWhole", [](FileLog& s) { return s.log_f("%s!", kLongText.c_str()); },
                 "[2019-09-21 08:05:09]   " + kLongText + "!\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// "earlier run" surviving shows the file is opened to append. After it is removed, the next line
// creates a file holding only that line.
TEST_F(FileLogLineTest, AppendsToTheFileAndRecreatesItWhenDeletedBetweenLines) {
    {
        std::FILE* existing = std::fopen(path.c_str(), "w");
        ASSERT_NE(existing, nullptr);
        std::fputs("earlier run\n", existing);
        std::fclose(existing);
    }
    sink.log("a");
    EXPECT_EQ(readFile(path), "earlier run\n[2019-09-21 08:05:09]   a\n");

    // Nothing is held open between lines, so a deleted file simply starts again.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    sink.log_l("INFOR", "m.cpp", "g", 12, "b");
    EXPECT_EQ(readFile(path), "[2019/09/21 08:05:09]  INFOR  m.cpp|g| 12   b\n");
}

// setLog(false) only changes what isLogOn reports; all three writes still reach the file.
TEST_F(FileLogLineTest, SwitchedOffSinkStillWrites) {
    sink.setLog(false);
    EXPECT_FALSE(sink.isLogOn());
    sink.log("x");
    sink.log_f("%d", 2);
    sink.log_l("INFOR", "a", "f", 1, "y");
    sink.setLog(true);
    EXPECT_TRUE(sink.isLogOn());

    EXPECT_EQ(readFile(path),
              "[2019-09-21 08:05:09]   x\n"
              "[2019-09-21 08:05:09]   2\n"
              "[2019/09/21 08:05:09]  INFOR  a|f|  1   y\n");
}

}  // namespace
