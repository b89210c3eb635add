// start_plugins and release_plugins: wiring, widgets for the control bar, initialisation order,
// the plug-in folder with its staged updates, and the shut-down messages.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSignalSpy>
#include <QStringList>

#include "FatalCheck.h"
#include "ICaptureBase.h"
#include "ICommon.h"
#include "ILog.h"
#include "Journal.h"
#include "TZManager.h"
#include "TZNotification.h"
#include "TestMain.h"
#include "TestPluginTree.h"

namespace {

// Asks the main object's common service, so it needs a constructed TestMain; tests add
// plug-in-folder fixtures only after building main.
QString plugin_folder(TZMain* main) {
    return QString::fromStdString(main->m_common->getAppPluginPath());
}

// Returns the index of the first entry that contains text as a substring, or -1.
// QStringList::indexOf only matches whole entries, so it cannot find the first init of whichever
// module comes first.
int first_index_containing(const QStringList& entries, const QString& text) {
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).contains(text))
            return i;
    return -1;
}

// Returns the Journal entries that contain text anywhere, in recording order, or an empty list
// when none do.
QStringList entries_containing(const QString& text) {
    return Journal::entries().filter(text);
}

// Creates an empty file at path. ASSERT_TRUE inside a void helper only returns from the helper, so
// the calling test carries on even if the file was not made.
void write_marker(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(TZManagerStart, WidgetsReachTheControlBarBeforeAnyInit) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add_pipeline();
    TestMain* main = new TestMain();
    tree.add("RecordingPlugin", plugin_folder(main) + "/Demo", "PKSDemo");
    tree.add("RecordingBase", plugin_folder(main) + "/Odd", "PKSOdd");  // not an IPlugin
    // Clearing here drops the entries made during construction, so indexes below count from
    // start_plugins alone.
    Journal::clear();

    main->start_plugins();

    const QStringList entries = Journal::entries();
    const int voice = entries.indexOf("ui/KSControlBar recv ADD_VOICECONTROL KSVoiceControl");
    const int widget = entries.indexOf("ui/KSControlBar recv ADD_PLUGIN PKSDemoButton");
    // The leading space matches "<folder>/<name> init" entries.
    const int firstInit = first_index_containing(entries, " init");
    // These guards stop the ordering checks below from comparing against -1.
    ASSERT_NE(voice, -1);
    ASSERT_NE(widget, -1);
    ASSERT_NE(firstInit, -1);
    EXPECT_LT(voice, widget);
    EXPECT_LT(widget, firstInit);
    // Exactly one ADD_PLUGIN arrives, for PKSDemo's button. PKSOdd is loaded, as checked below,
    // but produces none.
    EXPECT_EQ(entries_containing("ADD_PLUGIN").size(), 1);  // PKSOdd is no IPlugin

    // The menu holds only real optional plug-ins and comes last.
    EXPECT_EQ(entries.last(), "host/TZMain recv INIT_PLUGIN_MENU [PKSDemo]");

    // Plug-in-folder objects: IPlugins get their services, the others only a log sink and init.
    TZManager* manager = main->manager();
    EXPECT_EQ(manager->plugins().value("PKSDemo")->m_host, main);
    EXPECT_EQ(manager->plugins().value("PKSDemo")->m_common, main->m_common);
    IBase* odd = manager->plugins().value("PKSOdd");
    ASSERT_NE(odd, nullptr);
    // PKSOdd is not an IPlugin, so its host and config stay null, while the log sink is still set.
    EXPECT_EQ(odd->m_host, nullptr);
    EXPECT_EQ(odd->m_config, nullptr);
    EXPECT_NE(odd->m_log, nullptr);
    EXPECT_TRUE(entries.contains("Odd/PKSOdd init"));
    // Plug-in-folder paths are absolute and end in a slash, unlike core paths such as "ui/".
    EXPECT_EQ(manager->plugin_paths().value("PKSDemo"), plugin_folder(main) + "/Demo/");

    // The encoder is wired to the two mixers, video first.
    ICaptureBase* enc = manager->get_capture("KSEncode");
    // get_capture returns the same registry objects, so pointer equality shows the encoder holds
    // the mixers themselves.
    EXPECT_EQ(enc->m_video, manager->get_capture("KSMixVideo"));
    EXPECT_EQ(enc->m_audio, manager->get_capture("KSMixAudio"));
    EXPECT_LT(entries.indexOf("kestrova/KSEncode attach_video"),
              entries.indexOf("kestrova/KSEncode attach_audio"));
}

TEST(TZManagerStart, InitialisesInRegistryOrderAndCountsTheHostInTheStartLine) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add_pipeline();
    TestMain* main = new TestMain();
    Journal::clear();

    main->start_plugins();

    const QStringList entries = Journal::entries();
    // The log folder is set before the first sink exists, and every module shares that sink.
    const QString logDir = QString::fromStdString(main->m_common->getAppLogPath());
    // The log folder must be set before the module sink is registered, so the sink writes into
    // that folder.
    EXPECT_LT(entries.indexOf("tzbase/TZLog setLogDir " + logDir),
              entries.indexOf("tzbase/TZLog registerLogModule Kestrova"));
    ILog* sink = main->log_manager()->logModule("Kestrova");
    ASSERT_NE(sink, nullptr);
    // Every registered object, the host included, holds this one shared sink.
    for (IBase* obj : main->manager()->plugins())
        EXPECT_EQ(obj->m_log, sink);

    // Each module's init is followed by its own folder; the host's folder is empty.
    const QStringList expectedOrder{
        "ui/KSControlBar",   "kestrova/KSEncode", "kestrova/KSMixAudio", "kestrova/KSMixVideo",
        "ui/KSVoiceControl", "tzbase/TZCommon",   "tzbase/TZConfig",     "tzbase/TZLog"};
    // chopped(5) strips " init". For example, "ui/KSControlBar init" becomes "ui/KSControlBar".
    QStringList initOrder;
    for (const QString& entry : entries)
        if (entry.endsWith(" init"))
            initOrder << entry.chopped(5);
    // The order is sorted by name across folders, not folder by folder: "ui/KSControlBar" runs
    // before "kestrova/KSEncode".
    EXPECT_EQ(initOrder, expectedOrder);
    for (const QString& who : expectedOrder) {
        const int init = entries.indexOf(who + " init");
        // The folder part plus a slash is the payload expected, e.g. "kestrova/KSEncode" gives
        // "kestrova/".
        const QString folder = who.section('/', 0, 0) + "/";
        EXPECT_EQ(entries.value(init + 1), who + " recv PLUGIN_PATH \"" + folder + "\"");
    }
    // The host's own init runs between TZLog's and the start line, and finds no main window.
    const int hostInit =
        entries.indexOf("tzbase/TZLog log_l ERROR|init|main window is empty .. big error ..");
    EXPECT_GT(hostInit, entries.indexOf("tzbase/TZLog init"));
    // The host has no plugin_paths entry, so its PLUGIN_PATH payload is empty.
    EXPECT_EQ(entries.value(hostInit + 1), "host/TZMain recv PLUGIN_PATH \"\"");

    // Eight libraries and the host.
    EXPECT_EQ(main->manager()->plugins().size(), 9);
    // The start line comes second to last, just before the menu message, and counts 9 modules: the
    // eight libraries plus the host.
    EXPECT_EQ(entries.value(entries.size() - 2),
              "tzbase/TZLog log_l INFOR|init_plugins|应用程序启动完成, 共加载模块 9项");
    EXPECT_EQ(entries.last(), "host/TZMain recv INIT_PLUGIN_MENU []");
    EXPECT_TRUE(entries_containing("SKIN_MANAGER").isEmpty());  // no skin, no message
}

TEST(TZManagerStart, StagedUpdateReplacesItsFolderAndLoadsOnce) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add_pipeline();
    TestMain* main = new TestMain();
    const QString plugins = plugin_folder(main);
    tree.add("RecordingPlugin", plugins + "/Demo", "PKSDemo");
    // The two markers tell old content from new. Only new-version may survive if the staged folder
    // replaces Demo as a whole.
    write_marker(plugins + "/Demo/old-version");
    tree.add("RecordingPlugin", plugins + "/Demo_update", "PKSDemo");
    write_marker(plugins + "/Demo_update/new-version");
    QSignalSpy texts(TZNotification::instance(), &TZNotification::sg_init_string);
    Journal::clear();

    main->start_plugins();

    // After start, the staged folder is gone, its new content sits in Demo, and the old marker is
    // removed rather than merged.
    EXPECT_FALSE(QFileInfo::exists(plugins + "/Demo_update"));
    EXPECT_TRUE(QFileInfo::exists(plugins + "/Demo/new-version"));
    EXPECT_FALSE(QFileInfo::exists(plugins + "/Demo/old-version"));
    EXPECT_EQ(entries_containing("PKSDemo init"), QStringList{"Demo/PKSDemo init"});
    // The loading notice for PKSDemo appears exactly once, even though two copies of the library
    // existed before start.
    int shown = 0;
    for (const QList<QVariant>& args : texts)
        shown += args.at(0).toString() == "正在加载 PKSDemo.so ..." ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Journal::entries().last(), "host/TZMain recv INIT_PLUGIN_MENU [PKSDemo]");
}

TEST(TZManagerStart, UpdateThatCannotBeRenamedIsReportedAndStartGoesOn) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add_pipeline();
    TestMain* main = new TestMain();
    const QString plugins = plugin_folder(main);
    // A file in the way of the rename: deleting a folder of that name removes nothing.
    write_marker(plugins + "/Demo");
    tree.add("RecordingPlugin", plugins + "/Demo_update", "PKSDemo");
    Journal::clear();

    ::testing::internal::CaptureStderr();
    main->start_plugins();
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(errors.find("could not apply the staged plug-in update"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Demo_update"), std::string::npos) << errors;
    // The blocking file is left as it was.
    EXPECT_TRUE(QFileInfo(plugins + "/Demo").isFile());
    // The staged folder is loaded as it stands and start-up completes.
    EXPECT_EQ(entries_containing("PKSDemo init"), QStringList{"Demo_update/PKSDemo init"});
    EXPECT_EQ(Journal::entries().last(), "host/TZMain recv INIT_PLUGIN_MENU [PKSDemo]");
}

TEST(TZManagerStart, MissingPipelineModulesStopAtTheNamedCheck) {
    const std::pair<const char*, const char*> cases[] = {
        {"kestrova/KSEncode.so", "capture"},
        {"kestrova/KSMixAudio.so", "capture"},
        {"ui/KSVoiceControl.so", "widget"},
        {"tzbase/TZLog.so", "manager"},
    };
    for (const auto& [missing, check] : cases) {
        SCOPED_TRACE(missing);
        TestPluginTree tree;
        tree.add_fake_services();
        tree.add_pipeline();
        // Each case removes a single library, given relative to the app folder, from an otherwise
        // complete pipeline.
        ASSERT_TRUE(QFile::remove(tree.app_dir() + "/" + missing));
        TestMain* main = new TestMain();
        // Construction succeeds because the core services are present. The named check fails only
        // during start_plugins.
        EXPECT_EQ(FatalCheck::failed_by([main] { main->start_plugins(); }), check);
    }
}

TEST(TZManagerStart, DuplicateNameKeepsTheObjectFromTheLaterFolder) {
    TestPluginTree tree;
    tree.add_fake_services();
    // KSEncode goes into tzbase and a second copy into ui. ui is scanned after tzbase, so the ui
    // object takes the name.
    tree.add_pipeline("tzbase");
    const QString uiCopy = tree.add("RecordingCapture", "ui", "KSEncode");
    TestMain* main = new TestMain();
    Journal::clear();

    main->start_plugins();

    // Resolving the factory from the ui copy's own path reaches the already loaded library. The
    // comparison relies on that factory returning the object the manager registered.
    auto factory =
        reinterpret_cast<GetPluginObjectFn>(QLibrary(uiCopy).resolve("get_plugin_object"));
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(main->manager()->plugins().value("KSEncode"), factory());
    EXPECT_EQ(entries_containing("KSEncode init"), QStringList{"ui/KSEncode init"});
    EXPECT_TRUE(Journal::entries().contains("ui/KSEncode recv PLUGIN_PATH \"ui/\""));
    // The tzbase copy is neither initialised nor sent any message.
    EXPECT_TRUE(entries_containing("tzbase/KSEncode").isEmpty());
}

TEST(TZManagerRelease, SavesSettingsThenReleasesEveryModuleInOrder) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add_pipeline();
    TestMain* main = new TestMain();
    tree.add("RecordingPlugin", plugin_folder(main) + "/Camera", "PKSCameraItem");
    main->start_plugins();
    // Clearing after start leaves only the entries made by release_plugins.
    Journal::clear();

    main->release_plugins();

    // KSSettingWidget and PKSDanMu are absent: their messages are dropped.
    EXPECT_EQ(Journal::entries(),
              (QStringList{
                  "tzbase/TZLog log 开始保存用户设置信息到本地 ...",
                  "ui/KSControlBar recv WRITE_CFG null", "ui/KSVoiceControl recv WRITE_CFG null",
                  "tzbase/TZLog log 开始释放各插件模块资源 ...",
                  "Camera/PKSCameraItem recv RELEASE_CAMERA null",
                  "ui/KSControlBar recv RELEASE null", "kestrova/KSEncode recv RELEASE null",
                  "kestrova/KSMixAudio recv RELEASE null", "kestrova/KSMixVideo recv RELEASE null",
                  "ui/KSVoiceControl recv RELEASE null", "Camera/PKSCameraItem recv RELEASE null",
                  "tzbase/TZCommon recv RELEASE null", "tzbase/TZConfig recv RELEASE null",
                  "tzbase/TZLog recv RELEASE null", "host/TZMain recv RELEASE null"}));
}
