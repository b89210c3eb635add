/*
 * Checks where the common object puts its application folders. Each path getter returns a folder
 * under XDG_DATA_HOME named after APP_NAME, creates it on disk, and keeps giving the same text
 * once it has been made from a published name. Tests publish APP_NAME through setGlobalVar before
 * or between the calls, so the order of publishing and asking matters. The last test reruns this
 * binary to see the whole folder chain made in an empty home.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "CommonFixture.h"

namespace {

// Expected paths are built from this variable as the test process sees it, so the folders land
// wherever the environment points.
std::string dataHome() {
    return qEnvironmentVariable("XDG_DATA_HOME").toStdString();
}

bool isFolder(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isDir();
}

// Runs in a process of its own: APP_NAME is not published yet when the test starts.
using FoldersStandIn = CommonFixture;

TEST_F(FoldersStandIn, StandInNameServesUntilAppNameIsPublished) {
    ::testing::internal::CaptureStderr();
    // Asked before APP_NAME exists, both getters answer with Kestrova and the log folder is
    // already made; the warning printed meanwhile must mention APP_NAME.
    const std::string early = common->getAppDataPath();
    const std::string earlyLog = common->getAppLogPath();
    const std::string complaint = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(early, dataHome() + "/Kestrova");
    EXPECT_EQ(earlyLog, dataHome() + "/Kestrova/log");
    EXPECT_TRUE(isFolder(earlyLog));
    EXPECT_NE(complaint.find("APP_NAME"), std::string::npos) << complaint;

    // Publishing a name after those early calls moves the answers to Recorder, so the early
    // Kestrova answer is not kept.
    common->setGlobalVar("APP_NAME", QStringLiteral("Recorder"));
    EXPECT_EQ(common->getAppDataPath(), dataHome() + "/Recorder");
    EXPECT_EQ(common->getAppLogPath(), dataHome() + "/Recorder/log");

    // Once made from the real name, the folders stay.
    common->setGlobalVar("APP_NAME", QStringLiteral("Other"));
    EXPECT_EQ(common->getAppDataPath(), dataHome() + "/Recorder");
    EXPECT_EQ(common->getAppLogPath(), dataHome() + "/Recorder/log");
}

class Folders : public CommonFixture {
protected:
    // Publishes APP_NAME before any test asks for a folder, so none of them takes the unset-name
    // path seen in the first test.
    void SetUp() override {
        CommonFixture::SetUp();
        common->setGlobalVar("APP_NAME", QStringLiteral("Kestrova"));
    }
};

// One getter with the suffix its path must carry after dataHome(); what labels the failures.
struct FolderCase {
    const char* what;
    std::function<std::string(ICommon*)> getter;
    const char* suffix;
};

TEST_F(Folders, EveryFolderIsMadeUnderTheDataHome) {
    const FolderCase cases[] = {
        {"data", [](ICommon* c) { return c->getAppDataPath(); }, "/Kestrova"},
        {"log", [](ICommon* c) { return c->getAppLogPath(); }, "/Kestrova/log"},
        {"plugins", [](ICommon* c) { return c->getAppPluginPath(); }, "/Kestrova/plugins"},
        {"temp plugins", [](ICommon* c) { return c->getAppPluginTmpPath(); },
         "/Kestrova/temp_plugins"},
        {"plugin common", [](ICommon* c) { return c->getAppPluginCommonPath(); },
         "/Kestrova/plugins/common"},
    };
    for (const FolderCase& c : cases) {
        const std::string path = c.getter(common);
        EXPECT_EQ(path, dataHome() + c.suffix) << c.what;
        EXPECT_TRUE(isFolder(path)) << c.what;
        // Asked again (even after a new APP_NAME) it is the same text.
        common->setGlobalVar("APP_NAME", QStringLiteral("Changed"));
        EXPECT_EQ(c.getter(common), path) << c.what;
        // APP_NAME is put back so the next case in the loop still expects Kestrova.
        common->setGlobalVar("APP_NAME", QStringLiteral("Kestrova"));
    }
}

TEST_F(Folders, TempPathIsTheSystemTemporaryFolder) {
    EXPECT_EQ(common->getTempPath(), QDir::tempPath().toStdString());
}

// A fresh home has no ~/.local/share yet: without XDG_DATA_HOME the whole chain is made.
TEST_F(Folders, WithoutXdgDataHomeTheFolderIsMadeInAFreshHome) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("HOME"), home.path());
    QProcess child;
    child.setProcessEnvironment(env);
    // The child is this same test binary run with --print-data-path, HOME set to the empty
    // temporary folder and XDG_DATA_HOME removed, so the printed path must be built from
    // HOME/.local/share.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-data-path")});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QString printed = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    const QString expected = home.path() + QStringLiteral("/.local/share/Kestrova");
    EXPECT_EQ(printed, expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

}  // namespace
