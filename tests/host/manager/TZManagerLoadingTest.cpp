// Loading the core folders: what gets registered, under which name and folder, and which files
// are passed over.

#include <gtest/gtest.h>

#include <QFile>
#include <QGraphicsView>
#include <QSignalSpy>

#include "FatalCheck.h"
#include "ICommon.h"
#include "IConfig.h"
#include "Journal.h"
#include "TZManager.h"
#include "TZNotification.h"
#include "TestMain.h"
#include "TestPluginTree.h"

namespace {

QStringList keys_of(TZManager* manager) {
    return manager->plugins().keys();
}

}  // namespace

TEST(TZManagerLoading, RegistersCoreFoldersWithServicesAndRelativePaths) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add_pipeline();
    QSignalSpy texts(TZNotification::instance(), &TZNotification::sg_init_string);

    TestMain* main = new TestMain();
    TZManager* manager = main->manager();

    EXPECT_EQ(keys_of(manager),
              (QStringList{"KSControlBar", "KSEncode", "KSMixAudio", "KSMixVideo", "KSVoiceControl",
                           "TZCommon", "TZConfig", "TZLog", "TZMain"}));
    EXPECT_EQ(manager->plugins().value("TZMain"), main);
    EXPECT_EQ(manager->plugin_paths().value("TZConfig"), "tzbase/");
    EXPECT_EQ(manager->plugin_paths().value("KSEncode"), "kestrova/");
    EXPECT_EQ(manager->plugin_paths().value("KSControlBar"), "ui/");
    EXPECT_FALSE(manager->plugin_paths().contains("TZMain"));

    // Every object, the main one included, has its services; the log sink comes with init.
    IConfig* config = manager->get_config();
    ICommon* common = manager->get_common();
    for (IBase* obj : manager->plugins()) {
        EXPECT_EQ(obj->m_host, main);
        EXPECT_EQ(obj->m_config, config);
        EXPECT_EQ(obj->m_common, common);
        EXPECT_EQ(obj->m_log, nullptr);
    }

    // Folder by folder in core order, names sorted inside a folder.
    QStringList shown;
    for (const QList<QVariant>& args : texts)
        shown << args.at(0).toString();
    EXPECT_EQ(shown,
              (QStringList{"正在加载 TZCommon.so ...", "正在加载 TZConfig.so ...",
                           "正在加载 TZLog.so ...", "正在加载 KSEncode.so ...",
                           "正在加载 KSMixAudio.so ...", "正在加载 KSMixVideo.so ...",
                           "正在加载 KSControlBar.so ...", "正在加载 KSVoiceControl.so ..."}));
}

TEST(TZManagerLoading, ScansOnlyPlainSoFilesOfTheFolderItself) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add("RecordingBase", "kestrova", "KSPlain");
    // Any case of the suffix counts; the bus name drops it.
    const QString upper = tree.add("RecordingBase", "kestrova", "KSUpper");
    ASSERT_TRUE(QFile::rename(upper, tree.app_dir() + "/kestrova/KSUpper.SO"));
    // Links, other suffixes and sub-folders do not.
    const QString elsewhere = tree.add("RecordingBase", tree.data_dir(), "KSLinked");
    ASSERT_TRUE(QFile::link(elsewhere, tree.app_dir() + "/kestrova/KSLinked.so"));
    const QString text = tree.add("RecordingBase", "kestrova", "KSText");
    ASSERT_TRUE(QFile::rename(text, tree.app_dir() + "/kestrova/KSText.so.txt"));
    tree.add("RecordingBase", "kestrova/nested", "KSNested");

    TestMain* main = new TestMain();

    EXPECT_EQ(keys_of(main->manager()),
              (QStringList{"KSPlain", "KSUpper", "TZCommon", "TZConfig", "TZLog", "TZMain"}));
    EXPECT_EQ(main->manager()->plugin_paths().value("KSUpper"), "kestrova/");
}

TEST(TZManagerLoading, LibraryNamedLikeTheHostCannotReplaceIt) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add("RecordingBase", "ui", "TZMain");

    TestMain* main = new TestMain();

    EXPECT_EQ(main->manager()->plugins().value("TZMain"), main);
}

// A library that is not a plug-in, a damaged file and a factory that yields null register
// nothing; loading goes on with the next file.
class TZManagerBrokenLibrary : public ::testing::TestWithParam<const char*> {};

TEST_P(TZManagerBrokenLibrary, RegistersNothingAndLoadingGoesOn) {
    TestPluginTree tree;
    tree.add_fake_services();
    const QString kind = QString::fromLatin1(GetParam());
    if (kind == "truncated")
        tree.add_truncated("RecordingBase", "kestrova", "KSBroken", 300);
    else
        tree.add(kind, "kestrova", "KSBroken");
    tree.add("RecordingBase", "kestrova", "KSZeta");  // sorts after the broken one
    QSignalSpy texts(TZNotification::instance(), &TZNotification::sg_init_string);

    TestMain* main = new TestMain();

    EXPECT_FALSE(main->manager()->plugins().contains("KSBroken"));
    EXPECT_FALSE(main->manager()->plugin_paths().contains("KSBroken"));
    EXPECT_TRUE(main->manager()->plugins().contains("KSZeta"));
    for (const QList<QVariant>& args : texts)
        EXPECT_FALSE(args.at(0).toString().contains("KSBroken"));
    EXPECT_EQ(main->send_msg("KSBroken", "PING", nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TZManagerBrokenLibrary,
                         ::testing::Values("NotAPlugin", "truncated", "NullFactory"));

TEST(TZManagerLoading, MissingCoreServicesStopAtTheNamedCheck) {
    struct Case {
        const char* config;  // fixture copied as TZConfig, or null
        const char* common;  // fixture copied as TZCommon, or null
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "config"},               // empty core folders
        {"FakeConfig", nullptr, "common"},          // configuration but no common services
        {"RecordingBase", "FakeCommon", "config"},  // a TZConfig of the wrong kind
        {"FakeConfig", "RecordingBase", "common"},  // a TZCommon of the wrong kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TestPluginTree tree;
        if (c.config)
            tree.add(c.config, "tzbase", "TZConfig");
        if (c.common)
            tree.add(c.common, "tzbase", "TZCommon");
        EXPECT_EQ(FatalCheck::failed_by([] { new TestMain(); }), c.expected);
    }
}

TEST(TZManagerLoading, AccessorsStopAtTheNamedCheckForMissingOrWrongKinds) {
    TestPluginTree tree;
    tree.add("FakeConfig", "tzbase", "TZConfig");
    tree.add("FakeCommon", "tzbase", "TZCommon");
    tree.add_pipeline();
    TZManager* manager = (new TestMain())->manager();

    struct Case {
        const char* expected;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"http", [&] { manager->get_http(); }},
        {"view", [&] { manager->get_view(); }},
        {"manager", [&] { manager->get_log_manager(); }},
        {"capture", [&] { manager->get_capture("KSNowhere"); }},
        {"capture", [&] { manager->get_capture("KSControlBar"); }},   // a widget, not a stage
        {"widget", [&] { manager->get_widget_plugin("KSEncode"); }},  // a stage, not a widget
        {"", [&] { manager->get_capture("KSEncode"); }},
        {"", [&] { manager->get_widget_plugin("KSControlBar"); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FatalCheck::failed_by(c.call), c.expected);
    EXPECT_EQ(manager->get_skin_manager(), nullptr);  // optional: no check
}

TEST(TZManagerLoading, ViewAccessorFindsTheGraphicsView) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add("RecordingView", "ui", "TZGraphicsView");

    QGraphicsView* view = (new TestMain())->manager()->get_view();

    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), "TZGraphicsView");
}

TEST(TZManagerRouting, DeliversToTheTargetAndDropsUnknownNames) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add("RecordingBase", "kestrova", "KSNetWork");
    TestMain* main = new TestMain();
    TZManager* manager = main->manager();
    Journal::clear();

    int value = 42;
    EXPECT_EQ(manager->route_msg("KSNetWork", "ECHO", &value), 42);  // the receiver's answer
    EXPECT_EQ(manager->route_msg("KSNobody", "ECHO", &value), 0);
    EXPECT_EQ(manager->route_msg("ksnetwork", "ECHO", &value), 0);  // names are case-sensitive
    EXPECT_EQ(manager->route_msg(nullptr, "ECHO", &value), 0);
    EXPECT_EQ(manager->route_msg("TZMain", "NO_SUCH_MESSAGE", nullptr), 1);

    EXPECT_EQ(Journal::entries(), (QStringList{"kestrova/KSNetWork recv ECHO 42",
                                               "host/TZMain recv NO_SUCH_MESSAGE null"}));
}
