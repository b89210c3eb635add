/*
 * These tests cover how FileLog names its file and which clock shapes each part. setFilePath
 * returns the folder, "/", the id and the UTC date without leading zeros, as in
 * "L/Kestrova_2020_1_3.log". The name is composed once, when the path is set, while each line is
 * stamped in local time. ScopedTimeZone changes TZ around a test, which makes the UTC date and the
 * local time differ visibly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <atomic>
#include <cstdlib>
#include <string>

#include "FileLog.h"
#include "LogTestSupport.h"

using namespace LogTestSupport;

namespace {

struct NameCase {
    const char* name;
    std::time_t instant;
    std::string expected;
};

class FileLogNameTest : public testing::TestWithParam<NameCase> {};

// Folder "L" is never created. setFilePath only composes and returns the path.
TEST_P(FileLogNameTest, NameHoldsTheUtcDateWithoutLeadingZeros) {
    const std::time_t instant = GetParam().instant;
    FileLog sink("Kestrova", [instant] { return instant; });
    EXPECT_EQ(sink.setFilePath("L"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, FileLogNameTest,
    testing::Values(
        NameCase{"SingleDigits", utcInstant(2020, 1, 3, 0, 30, 0), "L/Kestrova_2020_1_3.log"},
        NameCase{"TwoDigitMonth", utcInstant(2021, 10, 9, 12, 0, 0), "L/Kestrova_2021_10_9.log"},
        NameCase{"LastSecondOfYear", utcInstant(2019, 12, 31, 23, 59, 59),
                 "L/Kestrova_2019_12_31.log"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Sets the process time zone for one test and puts the old one back.
class ScopedTimeZone {
public:
    // The old value is copied into m_old because a later setenv may reuse the storage that getenv
    // returned.
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it local time may keep the old zone.
        tzset();
    }
    // Restoring the old TZ, or removing it if there was none, leaves later tests in the original
    // zone.
    ~ScopedTimeZone() {
        if (m_hadOld) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

// At 20:00 UTC on 31 December 2019 the local clock in UTC-8 reads 04:00 on 1 January 2020. The
// name therefore keeps "2019_12_31" while the line shows "2020-01-01 04:00:00".
TEST(FileLogZoneTest, FileNameUsesUtcWhileLinesUseLocalTime) {
    // POSIX "UTC-8" is eight hours ahead of UTC: local New Year is still 2019 in UTC.
    ScopedTimeZone zone("UTC-8");
    LogFolder folder;
    const std::time_t instant = utcInstant(2019, 12, 31, 20, 0, 0);
    FileLog sink("Kestrova", [instant] { return instant; });

    const std::string path = sink.setFilePath(folder.path().c_str());
    sink.log("x");

    EXPECT_EQ(path, folder.file("Kestrova_2019_12_31.log"));
    EXPECT_EQ(readFile(path), "[2020-01-01 04:00:00]   x\n");
}

TEST(FileLogPathTest, NameIsComposedOnceAndKeptAcrossMidnight) {
    LogFolder folder;
    // The clock lambda reads this through a reference, so the time can be moved after the path has
    // been fixed.
    std::atomic<std::time_t> now{utcInstant(2020, 1, 3, 23, 59, 59)};
    FileLog sink("Kestrova", [&now] { return now.load(); });
    const std::string path = sink.setFilePath(folder.path().c_str());

    // At 00:00:01 UTC on 4 January the line still goes to the 3 January file, and no 4 January
    // file appears.
    now = utcInstant(2020, 1, 4, 0, 0, 1);
    sink.log("after midnight");

    EXPECT_EQ(path, folder.file("Kestrova_2020_1_3.log"));
    EXPECT_NE(readFile(path).find("after midnight"), std::string::npos);
    EXPECT_FALSE(fileExists(folder.file("Kestrova_2020_1_4.log")));
}

// Before any folder is set, the sink writes under the system temp folder in a subfolder named
// after the id. The test makes that subfolder itself before logging and removes it afterwards,
// because it lies outside any LogFolder.
TEST(FileLogPathTest, StartsInTheTempFolderAndNullFolderKeepsThePath) {
    const std::time_t instant = utcInstant(2020, 1, 3, 0, 0, 0);
    FileLog sink("Kestrova", [instant] { return instant; });
    // The constructor's provisional path is read back through the null-folder call, which
    // must not change it.
    EXPECT_EQ(sink.setFilePath(nullptr), "");
    sink.setTempPathFile(nullptr);

    const std::string provisional = QDir::tempPath().toStdString() + "/Kestrova";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(provisional)));
    sink.log("x");
    EXPECT_TRUE(fileExists(provisional + "/Kestrova_2020_1_3.log"));
    QDir(QString::fromStdString(provisional)).removeRecursively();
}

// setId affects the next setFilePath. A null id leaves an empty prefix, giving "L/_2020_1_3.log".
TEST(FileLogPathTest, IdNamesTheFile) {
    const std::time_t instant = utcInstant(2020, 1, 3, 0, 0, 0);
    FileLog sink("First", [instant] { return instant; });
    sink.setId("Second");
    EXPECT_EQ(sink.setFilePath("L"), "L/Second_2020_1_3.log");
    sink.setId(nullptr);
    EXPECT_EQ(sink.setFilePath("L"), "L/_2020_1_3.log");
}

}  // namespace
