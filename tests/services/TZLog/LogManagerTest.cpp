/*
 * These tests cover how LogManager hands out one sink per name. The folder is applied only when a
 * name is first registered, and logFile reports the file of the most recently created sink.
 * FixedDayLogManager overrides makeSink so that every sink sees 3 January 2020 and its name ends
 * "_2020_1_3.log". The remaining tests cover unknown and null names, switching modules off, and
 * eight threads registering the same name at once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileLog.h"
#include "LogManager.h"
#include "LogTestSupport.h"

using namespace LogTestSupport;

namespace {

// A manager whose sinks all see 3 January 2020, 10:00 UTC.
class FixedDayLogManager : public LogManager {
protected:
    // The returned sink gets the registered name as its id and a clock fixed at 10:00 UTC.
    std::unique_ptr<ILog> makeSink(const char* name) override {
        return std::make_unique<FileLog>(name, [] { return utcInstant(2020, 1, 3, 10, 0, 0); });
    }
};

class LogManagerTest : public testing::Test {
protected:
    // The folder is set before any registration, so every sink in the fixture's tests lands in it.
    LogManagerTest() { manager.setLogDir(folder.path().c_str()); }

    LogFolder folder;
    FixedDayLogManager manager;
};

// "L" is resolved against the working directory. logFile is empty until the first sink is
// registered.
TEST(LogManagerFolderTest, RelativeFolderGivesTheDocumentedFileName) {
    // The isolated working directory of the test holds "L".
    ASSERT_TRUE(QDir().mkpath("L"));
    FixedDayLogManager manager;
    EXPECT_STREQ(manager.logFile(), "");

    manager.setLogDir("L");
    ILog* sink = manager.registerLogModule("Kestrova");

    ASSERT_NE(sink, nullptr);
    EXPECT_STREQ(manager.logFile(), "L/Kestrova_2020_1_3.log");
    sink->log("x");
    EXPECT_NE(readFile("L/Kestrova_2020_1_3.log").find("]   x\n"), std::string::npos);
    QDir("L").removeRecursively();
}

// Registering "Kestrova" again returns the existing sink and leaves logFile on "Other", the last
// sink actually created.
TEST_F(LogManagerTest, RegisteringTwiceReturnsTheSameSinkAndKeepsLogFile) {
    ILog* first = manager.registerLogModule("Kestrova");
    manager.registerLogModule("Other");
    const std::string latest = manager.logFile();

    EXPECT_EQ(manager.registerLogModule("Kestrova"), first);
    EXPECT_EQ(manager.logModule("Kestrova"), first);
    EXPECT_EQ(manager.logFile(), latest);
    EXPECT_EQ(latest, folder.file("Other_2020_1_3.log"));
}

// Early keeps the folder it was registered with. The null folder call does not undo the later
// folder, since Late lands there.
TEST_F(LogManagerTest, LogFolderAppliesOnlyToSinksRegisteredAfterwards) {
    ILog* early = manager.registerLogModule("Early");
    LogFolder later;
    manager.setLogDir(later.path().c_str());
    manager.setLogDir(nullptr);
    manager.registerLogModule("Late");

    EXPECT_STREQ(manager.logFile(), later.file("Late_2020_1_3.log").c_str());
    early->log("still here");
    EXPECT_NE(readFile(folder.file("Early_2020_1_3.log")).find("still here"), std::string::npos);
}

// Unknown and null names return null, write nothing and leave logFile empty.
TEST_F(LogManagerTest, NamesThatAreNotRegisteredDoNothing) {
    EXPECT_EQ(manager.logModule("Missing"), nullptr);
    EXPECT_EQ(manager.logModule(nullptr), nullptr);
    EXPECT_EQ(manager.registerLogModule(nullptr), nullptr);
    manager.log("Missing", "x");
    manager.switchModule("Missing", false);
    manager.log(nullptr, "x");

    EXPECT_EQ(manager.logModule("Missing"), nullptr) << "looking up registers nothing";
    EXPECT_TRUE(QDir(QString::fromStdString(folder.path())).isEmpty(QDir::Files));
    EXPECT_STREQ(manager.logFile(), "");
}

// Switching both the module and the manager off only clears isLogOn. Writes through the manager
// and through the sink both still reach the file.
TEST_F(LogManagerTest, SwitchedOffModuleStillWritesThroughTheManager) {
    ILog* sink = manager.registerLogModule("Kestrova");
    manager.switchModule("Kestrova", false);
    manager.switchManager(false);
    EXPECT_FALSE(sink->isLogOn());

    manager.log("Kestrova", "through the manager");
    sink->log("through the sink");

    const std::string text = readFile(manager.logFile());
    EXPECT_NE(text.find("]   through the manager\n"), std::string::npos);
    EXPECT_NE(text.find("]   through the sink\n"), std::string::npos);
}

// Eight threads registering the same name at once must all receive the same pointer.
TEST_F(LogManagerTest, ConcurrentRegistrationsOfOneNameShareOneSink) {
    std::vector<ILog*> sinks(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sinks.size(); ++i) {
        threads.emplace_back(
            [this, &sinks, i] { sinks[i] = manager.registerLogModule("Kestrova"); });
    }
    for (std::thread& thread : threads)
        thread.join();

    ASSERT_NE(sinks[0], nullptr);
    for (ILog* sink : sinks)
        EXPECT_EQ(sink, sinks[0]);
}

}  // namespace
