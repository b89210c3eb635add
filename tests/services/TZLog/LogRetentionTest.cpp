#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <string>
#include <vector>

#include "LogManager.h"
#include "LogRetention.h"
#include "LogTestSupport.h"

using namespace LogTestSupport;

namespace {

// 1 March 2026 (not a leap year): the last day kept is 30 January.
constexpr int kYear = 2026, kMonth = 3, kDay = 1;

std::tm today() {
    const std::time_t t = utcInstant(kYear, kMonth, kDay, 23, 59, 0);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return utc;
}

struct Case {
    const char* name;
    bool removed;
};

// Every kind of file a log folder may hold; only Kestrova's own dailies past 30 days go.
const Case kCases[] = {
    {"Kestrova_2026_3_1.log", false},    // today
    {"Kestrova_2026_2_1.log", false},    // 28 days
    {"Kestrova_2026_1_30.log", false},   // 30 days: the last one kept
    {"Kestrova_2026_1_29.log", true},    // 31 days
    {"Kestrova_2025_12_31.log", true},   // across the year's end
    {"Kestrova_2019_9_21.log", true},    // years ago
    {"Kestrova_2026_01_05.log", true},   // leading zeros still name a day (55 days)
    {"Kestrova_2026_02_27.log", false},
    {"Kestrova_2026_3_2.log", false},    // tomorrow (a clock that was ahead)
    {"Kestrova_2021_2_30.log", false},   // no such day: not a log this program wrote
    {"Kestrova_2020_1_1.log.bak", false},
    {"Kestrova_2020_1_1.txt", false},
    {"Kestrova_2020_1_1_2.log", false},
    {"Kestrova_x_1_1.log", false},
    {"Kestrova_-2020_1_1.log", false},
    {"KestrovaX_2020_1_1.log", false},   // another sink whose name starts the same
    {"Other_2020_1_1.log", false},       // another sink
    {"Kestrova3.5.6.ini", false},
    {"notes.txt", false},
};

std::vector<std::string> names() {
    std::vector<std::string> all;
    for (const Case& c : kCases)
        all.emplace_back(c.name);
    return all;
}

std::vector<std::string> expectedRemoved() {
    std::vector<std::string> gone;
    for (const Case& c : kCases) {
        if (c.removed)
            gone.emplace_back(c.name);
    }
    return gone;
}

}  // namespace

TEST(LogRetentionTest, OnlyTheSinksDailyLogsPastThirtyDaysExpire) {
    EXPECT_EQ(LogRetention::expired(names(), "Kestrova", today()), expectedRemoved());
}

// A manager that registers its sinks on 1 March 2026.
class MarchFirstLogManager : public LogManager {
protected:
    std::time_t now() const override { return utcInstant(kYear, kMonth, kDay, 9, 0, 0); }
};

TEST(LogRetentionTest, RegisteringTheSinkRemovesExpiredFilesAndSaysSo) {
    LogFolder folder;
    for (const Case& c : kCases) {
        QFile file(QString::fromStdString(folder.file(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name;
    }
    // A folder with a log's name is no log file.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.file("Kestrova_2020_2_2.log"))));

    MarchFirstLogManager manager;
    manager.setLogDir(folder.path().c_str());
    ILog* sink = manager.registerLogModule("Kestrova");
    ASSERT_NE(sink, nullptr);

    for (const Case& c : kCases)
        EXPECT_EQ(QFile::exists(QString::fromStdString(folder.file(c.name))), !c.removed) << c.name;
    EXPECT_TRUE(QDir(QString::fromStdString(folder.file("Kestrova_2020_2_2.log"))).exists());

    const std::string log = readFile(manager.logFile());
    EXPECT_NE(log.find("removed 4 log files older than 30 days: "), std::string::npos) << log;
    for (const std::string& name : expectedRemoved())
        EXPECT_NE(log.find(name), std::string::npos) << name << " not named in: " << log;
}

TEST(LogRetentionTest, NothingExpiredLogsNothing) {
    LogFolder folder;
    QFile recent(QString::fromStdString(folder.file("Kestrova_2026_2_20.log")));
    ASSERT_TRUE(recent.open(QIODevice::WriteOnly));
    recent.close();

    MarchFirstLogManager manager;
    manager.setLogDir(folder.path().c_str());
    manager.registerLogModule("Kestrova");

    EXPECT_TRUE(recent.exists());
    EXPECT_EQ(readFile(manager.logFile()).find("removed"), std::string::npos);
}
