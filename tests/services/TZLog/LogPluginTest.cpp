// Loads TZLog.so the way the host does: resolve the factory, cast to the interface, register
// the program's module and write through the sink every plug-in gets as m_log.

#include <gtest/gtest.h>

#include <QLibrary>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "IConfig.h"
#include "ILog.h"

namespace {

// This returns null when KESTROVA_APP_DIR is unset, so the test stops at its assert with a hint.
// The static QLibrary keeps the library loaded for the whole process, and its path is taken from
// the first call.
IBase* loadPluginObject() {
    const char* appDir = std::getenv("KESTROVA_APP_DIR");
    if (!appDir)
        return nullptr;
    static QLibrary library(QString::fromUtf8(appDir) + "/tzbase/TZLog.so");
    auto factory = reinterpret_cast<GetPluginObjectFn>(library.resolve("get_plugin_object"));
    return factory ? factory() : nullptr;
}

// This builds the expected name from the current UTC date, with tm_year plus 1900, tm_mon plus 1
// and no leading zeros, for example "Kestrova_2020_1_3.log".
std::string todaysFileName(const std::string& dir) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return dir + "/Kestrova_" + std::to_string(utc.tm_year + 1900) + "_" +
           std::to_string(utc.tm_mon + 1) + "_" + std::to_string(utc.tm_mday) + ".log";
}

TEST(LogPluginTest, HostRegistersTheProgramAndEveryModuleWritesToOneFile) {
    IBase* first = loadPluginObject();
    ASSERT_NE(first, nullptr) << "KESTROVA_APP_DIR must point at the built tree";
    EXPECT_EQ(loadPluginObject(), first);
    // The loaded object must be a log manager and must not be a config object.
    auto* manager = dynamic_cast<ILogManager*>(first);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(dynamic_cast<IConfig*>(first), nullptr);
    EXPECT_STREQ(manager->logFile(), "");

    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    // The name is computed both before and after registering, so a date change during the test
    // still matches one of them.
    const std::string before = todaysFileName(dir);
    manager->setLogDir(dir.c_str());
    ILog* sink = manager->registerLogModule("Kestrova");
    ASSERT_NE(sink, nullptr);
    const std::string file = manager->logFile();
    // The UTC date may turn while the test runs.
    EXPECT_TRUE(file == before || file == todaysFileName(dir)) << file;
    EXPECT_EQ(manager->registerLogModule("Kestrova"), sink);
    EXPECT_EQ(manager->logFile(), file);

    // The pattern expects this file, the gtest function "TestBody" and a line number, so KS_LOG
    // supplies the call site.
    KS_LOG(sink, "INFOR", "n=%d", 3);
    manager->log("Kestrova", "started");

    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    // The whole file must match, so exactly these two lines may exist: one located line, then one
    // plain line.
    const std::regex expected(
        R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\]  INFOR  .*LogPluginTest\.cpp\|TestBody\|\s*\d+   n=3
\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]   started
)");
    EXPECT_TRUE(std::regex_match(text.str(), expected)) << text.str();
}

}  // namespace
