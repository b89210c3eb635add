// The main window on fixture plug-ins: construction, menus, first geometry, mini mode and its
// configuration, the main object's window rows, the boxes and the exit sequence.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <thread>

#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "ISkinManager.h"
#include "Journal.h"
#include "MainWindow.h"
#include "PluginMenu.h"
#include "TZManager.h"
#include "TZNotification.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"

namespace {

// Only real entries count, so separators never shift a menu comparison.
QStringList texts_of(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* action : actions)
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

QMenu* menu_titled(MainWindow* window, const QString& title) {
    // Titles are matched exactly, mnemonic ampersand included; an unknown title gives nullptr.
    for (QAction* action : window->menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// A journal position, -1 when absent; two positions compare the order in which the entries were
// recorded.
int index_of(const QStringList& entries, const QString& entry) {
    return static_cast<int>(entries.indexOf(entry));
}

// The exit sequence as the fixtures see it, in order.
const QStringList kExitSequence = {
    "ui/KSControlBar recv STOP null",         "tzbase/TZLog log 开始保存用户设置信息到本地 ...",
    "ui/KSSettingWidget recv WRITE_CFG null", "ui/KSControlBar recv WRITE_CFG null",
    "ui/KSVoiceControl recv WRITE_CFG null",  "tzbase/TZLog log 开始释放各插件模块资源 ...",
};

void desk_1920x1040(TestMain* main) {
    // Used as the TestHost setup callback; it fixes the desk area that the mini mode geometry
    // below is measured against.
    main->m_common->setGlobalVar("FAKE_DESK_RECT", QRect(0, 0, 1920, 1040));
}

}  // namespace

TEST(MainWindow, BuildsItsMenusAndPlacesThePluginWidgets) {
    TestPluginTree tree;
    // Cleared before the host is built, so every start-up entry is kept for the order checks
    // below.
    Journal::clear();
    TestHost host(tree);
    MainWindow* window = host.window;
    TZManager* manager = host.main->manager();

    EXPECT_EQ(texts_of(window->menuBar()->actions()),
              (QStringList{"&设置(S)", "&插件(P)", "&视窗(W)", "&帮助(H)"}));
    EXPECT_EQ(window->menuBar()->actions().value(0)->statusTip(), "相关参数设置.");
    QMenu* help = menu_titled(window, "&帮助(H)");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(texts_of(help->actions()), (QStringList{"&关于", "日志", "&最新版本检查"}));
    QStringList tips;
    for (QAction* action : help->actions())
        tips << action->statusTip();
    EXPECT_EQ(tips, (QStringList{"关于.", "日志.", "最新版本检查."}));
    // After the two views, the switch for the notice at a recording's end (on by default).
    EXPECT_EQ(texts_of(menu_titled(window, "&视窗(W)")->actions()),
              (QStringList{"&精简显示", "&正常显示", "录制结束时通知"}));
    EXPECT_FALSE(window->miniAction()->isChecked());
    EXPECT_TRUE(window->normalAction()->isChecked());
    QAction* notices = window->findChild<QAction*>("notificationsAction");
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(notices->isChecked());
    // The switch is on by default; one trigger turns it off and stores false.
    notices->trigger();
    EXPECT_EQ(host.main->m_config->read("DesktopNotifications"), QVariant(false));

    EXPECT_EQ(window->centralWidget(), manager->get_view());
    QToolBar* tools = window->findChild<QToolBar*>();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->windowTitle(), "控制栏");
    EXPECT_FALSE(tools->isMovable());
    EXPECT_EQ(manager->get_widget_plugin("KSControlBar")->parentWidget(), tools);
    EXPECT_EQ(manager->get_widget_plugin("KSStateBar")->parentWidget(), window->statusBar());
    EXPECT_EQ(window->windowTitle(), "Kestrova");
    EXPECT_EQ(window->objectName(), "MainWindow");

    // The plug-ins are started before the server requests go out, which come in their order.
    const QStringList entries = Journal::entries();
    // The position of the plug-in menu request; server requests are gathered only from there on.
    const int menu = index_of(entries, "host/TZMain recv INIT_PLUGIN_MENU []");
    QStringList requests;
    for (const QString& entry : entries.mid(menu))
        if (entry.startsWith("kestrova/KSNetWork recv"))
            requests << entry.section(' ', 2, 2);
    EXPECT_EQ(requests, (QStringList{"REPORT_VERSION", "CHECK_VERSION", "GET_PLUGIN_LIST",
                                     "GET_DANMU_PLAT"}));
    // Checked separately because a missing entry would give -1 and pass the next comparison.
    EXPECT_NE(menu, -1);
    EXPECT_LT(menu, index_of(entries, "kestrova/KSNetWork recv REPORT_VERSION null"));
}

TEST(MainWindow, FirstGeometryIsAFixedShareOfTheScreen) {
    struct Case {
        QRect screen;
        QRect expected;
    };
    // The expected rectangles are the screen's width/5, height/6, 3/5 of its width and 2/3 of its
    // height, with fractions dropped: 1366x800 gives 273.2, 133.3, 819.6 and 533.3, hence 273,
    // 133, 819, 533.
    const Case cases[] = {
        {QRect(0, 0, 1366, 800), QRect(273, 133, 819, 533)},
        {QRect(0, 0, 1920, 1080), QRect(384, 180, 1152, 720)},
        // The position is absolute: a screen's own origin is not added.
        {QRect(100, 50, 1000, 600), QRect(200, 100, 600, 400)},
    };
    // Static so the captureless setup lambda can read the current case.
    static QRect screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.width());
        TestPluginTree tree;
        screen = c.screen;
        TestHost host(
            tree, [](TestMain* main) { main->m_common->setGlobalVar("FAKE_SCREEN_RECT", screen); },
            false);
        EXPECT_EQ(host.window->geometry(), c.expected);
    }
}

TEST(MainWindow, MiniModeSitsBottomRightAndRestoresTheExactGeometry) {
    TestPluginTree tree;
    TestHost host(tree, desk_1920x1040);
    MainWindow* window = host.window;
    QWidget* outer = host.outer();
    // A non-default geometry, so the later restore can be checked to the pixel.
    outer->setGeometry(313, 171, 900, 640);
    Journal::clear();

    window->miniAction()->trigger();

    EXPECT_TRUE(window->isMiniMode());
    // Bottom right of the 1920x1040 desk: 1920 - 760 = 1160 and 1040 - 198 = 842.
    EXPECT_EQ(outer->geometry(), QRect(1160, 842, 760, 198));
    // Minimum and maximum both equal the size, so the mini window cannot be resized.
    EXPECT_EQ(outer->minimumSize(), QSize(760, 198));
    EXPECT_EQ(outer->maximumSize(), QSize(760, 198));
    EXPECT_TRUE(window->centralWidget()->isHidden());
    EXPECT_EQ(host.main->m_config->read("MiniMode"), QVariant(true));
    const QStringList entries = Journal::entries();
    // The preview is stopped before the control bar switches to mini mode.
    EXPECT_LT(index_of(entries, "ui/KSControlBar recv STOP_PREVIEW null"),
              index_of(entries, "ui/KSControlBar recv SHOW_MINIMODE null"));
    // Mini mode also makes the skinned window undraggable and hides its maximise button.
    EXPECT_TRUE(entries.contains("ui/TZSkin skin MainWindow setDragAble 0"));
    EXPECT_TRUE(entries.contains("ui/TZSkin skin MainWindow hideMaxBtn 1"));

    // The ticked entry cannot be unticked: mini mode stays.
    window->miniAction()->trigger();
    EXPECT_TRUE(window->miniAction()->isChecked());
    EXPECT_FALSE(window->normalAction()->isChecked());
    EXPECT_TRUE(window->isMiniMode());

    // "SHOW_NORMAL": the skin first, then window mode at the geometry from before.
    Journal::clear();
    EXPECT_EQ(host.main->send_msg("TZMain", "SHOW_NORMAL", nullptr), 1);
    EXPECT_FALSE(window->isMiniMode());
    // Exactly the geometry set before entering mini mode.
    EXPECT_EQ(outer->geometry(), QRect(313, 171, 900, 640));
    // The 760x198 limits are replaced by 10000x10000.
    EXPECT_EQ(outer->maximumSize(), QSize(10000, 10000));
    EXPECT_FALSE(window->centralWidget()->isHidden());
    EXPECT_TRUE(window->normalAction()->isChecked());
    EXPECT_FALSE(window->miniAction()->isChecked());
    EXPECT_EQ(host.main->m_config->read("MiniMode"), QVariant(false));
    const QStringList back = Journal::entries();
    // Checked for presence first, since -1 would pass the order comparison below.
    EXPECT_NE(index_of(back, "ui/TZSkin skin MainWindow recv SHOW_NORMAL null"), -1);
    EXPECT_LT(index_of(back, "ui/TZSkin skin MainWindow recv SHOW_NORMAL null"),
              index_of(back, "ui/KSControlBar recv SHOW_WINDOWMODE null"));
}

TEST(MainWindow, WithoutASkinModesDoNotChangeAndNothingIsStored) {
    TestPluginTree tree;
    TestHost host(tree, nullptr, false);

    host.window->slot_showMiniMode(true);

    EXPECT_FALSE(host.window->isMiniMode());
    // Null means MiniMode was never written.
    EXPECT_TRUE(host.main->m_config->read("MiniMode").isNull());
}

TEST(MainWindow, ReadsTheStoredModeAtStartUp) {
    struct Case {
        QVariant stored;
        QStringList logged;
        bool mini;
    };
    const Case cases[] = {
        {QVariant(), {"MiniMode is in config file ..."}, false},
        {QVariant(false), {"MiniMode is 0"}, false},
        {QVariant(true), {"MiniMode is 1", "change to mini mode."}, true},
    };
    // Static so the captureless setup lambda can read it; it is written to the configuration only
    // when the case has a value.
    static QVariant stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        TestPluginTree tree;
        stored = c.stored;
        // Cleared before each host, so only that start-up's lines are compared.
        Journal::clear();
        TestHost host(tree, [](TestMain* main) {
            desk_1920x1040(main);
            if (!stored.isNull())
                main->m_config->write("MiniMode", stored);
        });
        QStringList logged;
        for (const QString& entry : Journal::entries().filter("|read_mini_state|"))
            logged << entry.section('|', 2);
        EXPECT_EQ(logged, c.logged);
        // The window state and the ticked menu entry both agree with the stored value.
        EXPECT_EQ(host.window->isMiniMode(), c.mini);
        EXPECT_EQ(host.window->miniAction()->isChecked(), c.mini);
    }
}

TEST(MainWindow, MainObjectRowsReachTheWindowAndItsSkin) {
    TestPluginTree tree;
    TestHost host(tree);
    TestMain* main = host.main;
    // Shown first so that the hide and show rows act on a visible window.
    host.skin->show();
    Journal::clear();

    QSystemTrayIcon tray;
    EXPECT_EQ(main->send_msg("TZMain", "CREATE_SYSTRAY", &tray), 1);
    EXPECT_EQ(host.window->trayIcon(), &tray);

    EXPECT_EQ(main->send_msg("TZMain", "HIDE_MAINWINDOW", nullptr), 1);
    EXPECT_FALSE(host.skin->isVisible());
    // A second hide still answers 1 and, as the list below shows, adds no skin call.
    EXPECT_EQ(main->send_msg("TZMain", "HIDE_MAINWINDOW", nullptr), 1);  // already hidden
    EXPECT_EQ(main->send_msg("TZMain", "SHOW_MAINWINDOW", nullptr), 1);
    EXPECT_TRUE(host.skin->isVisible());
    EXPECT_EQ(main->send_msg("TZMain", "SHOW_MIN", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "SHOW_SETTING", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "SHOW_SETTING", nullptr), 1);  // the same skin again
    bool glass = true;
    EXPECT_EQ(main->send_msg("TZMain", "SWITCH_AREO", &glass), 1);  // no glass here: nothing
    EXPECT_EQ(main->send_msg("TZMain", "NOT_IN_THE_TABLE", nullptr), 1);

    // skin_widget appears once: the second SHOW_SETTING reuses the KSSettingWidget skin and only
    // repeats hideMaxBtn, hide and show.
    QStringList skinCalls = Journal::entries().filter("ui/TZSkin");
    EXPECT_EQ(
        skinCalls,
        (QStringList{
            "ui/TZSkin skin MainWindow hide", "ui/TZSkin skin MainWindow show",
            "ui/TZSkin skin MainWindow recv SHOW_MIN null", "ui/TZSkin skin_widget KSSettingWidget",
            "ui/TZSkin skin KSSettingWidget hideMaxBtn 1", "ui/TZSkin skin KSSettingWidget hide",
            "ui/TZSkin skin KSSettingWidget show", "ui/TZSkin skin KSSettingWidget hideMaxBtn 1",
            "ui/TZSkin skin KSSettingWidget hide", "ui/TZSkin skin KSSettingWidget show"}));
    // Nothing else heard of the unknown name.
    EXPECT_TRUE(Journal::entries().filter("NOT_IN_THE_TABLE").size() == 1);
}

TEST(MainWindow, PluginMenuListsTheOptionalPlugins) {
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add_pipeline();
    tree.add_window_plugins();
    // Built by hand because the demo plug-in goes under the main object's plug-in path, so it must
    // be added after that object exists and before the window is made.
    TestMain* main = new TestMain();
    tree.add("RecordingPlugin",
             QString::fromStdString(main->m_common->getAppPluginPath()) + "/Demo", "PKSDemo");
    auto* window = new MainWindow(nullptr, main);

    // The optional plug-in comes first, then the two fixed entries.
    EXPECT_EQ(texts_of(window->pluginMenu()->actions()),
              (QStringList{"PKSDemo", "插件管理与下载", "离线插件安装向导"}));
    // The window is never deleted; disconnecting it from the singleton relay keeps later signals
    // from reaching it.
    TZNotification::instance()->disconnect(window);
}

TEST(MainWindow, WindowRowsFromAWorkerThreadRunOnTheGuiThread) {
    TestPluginTree tree;
    TestHost host(tree, desk_1920x1040);
    // Mini mode comes first, so the queued SHOW_NORMAL has a visible effect to wait for.
    host.window->slot_showMini(true);
    ASSERT_TRUE(host.window->isMiniMode());

    std::thread mixer([&] { host.main->send_msg("TZMain", "SHOW_NORMAL", nullptr); });
    mixer.join();
    // Queued to the window's thread: nothing has changed before the GUI thread runs it.
    EXPECT_TRUE(host.window->isMiniMode());
    EXPECT_TRUE(waitUntil([&] { return !host.window->isMiniMode(); }));
}

TEST(MainWindow, EncodeErrorRestoresTheWindowThenShowsTheText) {
    TestPluginTree tree;
    TestHost host(tree, desk_1920x1040);
    BoxRecorder boxes;
    // Mini mode comes first, so the journal can show the window being restored before the box.
    host.window->slot_showMini(true);
    Journal::clear();

    QString text("编码器初始化失败");
    // text outlives the thread, which is joined before the test goes on.
    std::thread encoder([&] { host.main->send_msg("TZMain", "ENCODE_ERROR", &text); });
    encoder.join();
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts().isEmpty(); }));

    EXPECT_EQ(boxes.texts(), QStringList{"编码器初始化失败"});
    EXPECT_FALSE(host.window->isMiniMode());
    const QStringList entries = Journal::entries();
    // Window mode is restored before the error box appears.
    EXPECT_LT(index_of(entries, "ui/KSControlBar recv SHOW_WINDOWMODE null"),
              index_of(entries, "box 编码器初始化失败"));
}

TEST(MainWindow, MissingMicrophoneBoxComesLaterThenStopsTheBar) {
    TestPluginTree tree;
    TestHost host(tree);
    BoxRecorder boxes;
    Journal::clear();

    EXPECT_EQ(host.main->send_msg("TZMain", "MIC_NOT_FOUND", nullptr), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.texts().isEmpty());  // delayed, not shown at once
    // The test then waits for the box, which must come before the STOP sent to the control bar.
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts().isEmpty(); }));

    EXPECT_EQ(boxes.texts(), QStringList{"未检测到录音设备 ~~"});
    const QStringList entries = Journal::entries();
    EXPECT_LT(index_of(entries, "box 未检测到录音设备 ~~"),
              index_of(entries, "ui/KSControlBar recv STOP null"));
}

TEST(MainWindow, ExitRunsTheShutDownSequenceOnceThenLeavesTheLoop) {
    TestPluginTree tree;
    TestHost host(tree);
    Journal::clear();

    EXPECT_EQ(host.main->send_msg("TZMain", "EXIT", nullptr), 1);
    host.window->close();  // a close during the 500 ms does not start a second sequence

    const QStringList entries = Journal::entries();
    int at = -1;
    // at starts at -1 and each step must lie after the previous one, so a missing step (-1) or a
    // step out of order fails.
    for (const QString& step : kExitSequence) {
        const int next = index_of(entries, step);
        EXPECT_GT(next, at) << qPrintable(step);
        at = next;
    }
    // Three WRITE_CFG entries, one for each plug-in in the sequence, and a single STOP show that
    // the sequence ran once.
    EXPECT_EQ(entries.filter("recv WRITE_CFG").size(), 3);
    EXPECT_EQ(entries.filter("ui/KSControlBar recv STOP null").size(), 1);
    // "RELEASE" to every registered name, the main object's included, then the last line.
    EXPECT_TRUE(entries.contains("ui/KSEncode recv RELEASE null") ||
                entries.contains("kestrova/KSEncode recv RELEASE null"));
    EXPECT_TRUE(entries.contains("host/TZMain recv RELEASE null"));
    EXPECT_EQ(entries.last(), "tzbase/TZLog log 用户程序成功退出 .. \n\n\n");
    // The event loop ends with exit code 0.
    EXPECT_EQ(run_until_exit(), 0);
}

TEST(MainWindow, MinimisingWithoutATrayKeepsRunningClosingEnds) {
    TestPluginTree tree;
    TestHost host(tree);
    QSystemTrayIcon tray;  // recorded, but no tray exists to show it in
    host.main->send_msg("TZMain", "CREATE_SYSTRAY", &tray);
    tray.show();
    host.skin->show();
    Journal::clear();

    host.outer()->showMinimized();
    host.main->send_msg("TZMain", "SHOW_MIN", nullptr);
    QElapsedTimer settle;  // past the 100 ms of the tray hand-over
    settle.start();
    // Events are pumped in 20 ms slices for 400 ms, well past the 100 ms hand-over.
    while (settle.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(host.window->trayIconShown());
    // Minimising without a tray neither releases the plug-ins nor stops the recording.
    EXPECT_TRUE(Journal::entries().filter("RELEASE").isEmpty());
    EXPECT_TRUE(Journal::entries().filter("STOP").isEmpty());

    // Closing the skin window, which has no tray to hand the close on, ends the program.
    host.outer()->close();
    EXPECT_TRUE(Journal::entries().contains("host/TZMain recv RELEASE null"));
    EXPECT_EQ(run_until_exit(), 0);
}

TEST(MainWindow, UpgraderCopyMovesIntoTheDataFolderAtStartUp) {
    TestPluginTree tree;
    static QString temp;
    // Runs before the window is built and places a new upgrader copy in the temporary Kestrova
    // folder for start-up to find.
    TestHost host(tree, [](TestMain* main) {
        temp = QString::fromStdString(main->m_common->getTempPath()) + "/Kestrova";
        QDir().mkpath(temp);
        QFile copy(temp + "/Updrover");
        // An ASSERT inside the lambda returns only from the lambda.
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("new upgrader");
    });
    // The upgrader's final place, the application data folder.
    const QString data = QString::fromStdString(host.main->m_common->getAppDataPath());

    QFile moved(data + "/Updrover");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "new upgrader");
    // The whole temporary folder is gone after the move, not only the file.
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST(MainWindow, StartingTheUpgraderStopsTheRecordingAndExitsNormally) {
    TestPluginTree tree;
    TestHost host(tree);
    ICommon* common = host.main->m_common;
    const QString data = QString::fromStdString(common->getAppDataPath());
    const QString seen = data + "/upgrader-arguments";
    // The fake upgrader writes the arguments it receives into seen.
    ASSERT_TRUE(write_fake_upgrader(data, seen));
    Journal::clear();

    // No difference text known: nothing starts, nothing stops.
    const QString package = data + "/package.tar";
    // UPDATE_DIFF is not set yet, so even a package path is refused.
    EXPECT_FALSE(host.window->startUpgrader(package));
    EXPECT_TRUE(Journal::entries().filter("STOP").isEmpty());
    // No verified package: the same.
    common->setGlobalVar("UPDATE_DIFF", QVariant(QString("files \"a b\" c")));
    // With a difference text but an empty package path, the upgrader is again refused.
    EXPECT_FALSE(host.window->startUpgrader(QString()));
    EXPECT_TRUE(Journal::entries().filter("STOP").isEmpty());

    EXPECT_TRUE(host.window->startUpgrader(package));
    const QStringList entries = Journal::entries();
    // STOP is the very first entry of the exit that follows.
    EXPECT_EQ(index_of(entries, "ui/KSControlBar recv STOP null"), 0);
    EXPECT_NE(index_of(entries, "ui/KSSettingWidget recv WRITE_CFG null"), -1);
    EXPECT_EQ(run_until_exit(), 0);
    // The argument file may appear only after the loop has ended, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(seen); }));
    QFile arguments(seen);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // One argument per line: the program's own path, then the difference text kept as one argument
    // with its quotes, then the package path.
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()),
              QCoreApplication::applicationFilePath() + "\nfiles \"a b\" c\n" + package + "\n");
}

namespace {

// Receives the URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open(), in order.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

}  // namespace

TEST(MainWindow, LogMenuOpensTheLogFileWithTheDesktopHandler) {
    TestPluginTree tree;
    TestHost host(tree);
    UrlCatcher catcher;
    // Routes file: URLs to catcher.open instead of the desktop; the handler is unset right after,
    // so other tests open files normally.
    QDesktopServices::setUrlHandler("file", &catcher, "open");

    host.window->showLog();
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(catcher.urls.size(), 1);
    // The opened file is the path of the sink registered last, as logFile() reports it.
    EXPECT_EQ(catcher.urls.at(0).toLocalFile(),
              QString::fromUtf8(host.main->log_manager()->logFile()));
}

#include "MainWindowTest.moc"

namespace {

// Lets the plain setup function install_mixed_versions reach the test's tree; it is set at the
// start of that test.
TestPluginTree* g_versionTree = nullptr;

// Optional plug-ins of three builds, and a core module built against another version.
void install_mixed_versions(TestMain* main) {
    // The optional plug-ins live under the main object's plug-in path, so they are added from the
    // setup callback.
    const QString plugins = QString::fromStdString(main->m_common->getAppPluginPath());
    g_versionTree->add("RecordingPlugin", plugins + "/PKSGood", "PKSGood");
    g_versionTree->add("OtherInterfaceVersion", plugins + "/PKSOld", "PKSOld");
    g_versionTree->add("UnversionedPlugin", plugins + "/PKSAncient", "PKSAncient");
}

}  // namespace

// A library built against other interfaces is refused from its file, before it is loaded (its
// static initialisers never run; no factory call, no init, no message), the log and the user
// are told which one, and the rest of the program starts: core modules and optional plug-ins
// alike.
TEST(MainWindow, PluginsOfAnotherInterfaceVersionAreSkippedAndTheRestRuns) {
    TestPluginTree tree;
    g_versionTree = &tree;
    // A core module of another version, added before the host is built.
    tree.add("OtherInterfaceVersion", "kestrova", "KSExtra");
    // The refused fixtures append to this file from their static initialisers.
    const QString loadMarker = tree.data_dir() + "/refused-library-was-loaded";
    // Set only while the host is built; a refused library that ran its static initialisers would
    // create this file.
    qputenv("KESTROVA_FIXTURE_LOAD_MARKER", loadMarker.toUtf8());
    BoxRecorder boxes;
    Journal::clear();
    TestHost host(tree, install_mixed_versions);
    qunsetenv("KESTROVA_FIXTURE_LOAD_MARKER");
    // No marker file means no refused library was even loaded.
    EXPECT_FALSE(QFileInfo::exists(loadMarker));
    // registered holds the names of the plug-ins the manager accepted.
    const auto& registered = host.main->manager()->plugins();
    EXPECT_TRUE(registered.contains("PKSGood"));
    EXPECT_TRUE(registered.contains("KSControlBar"));
    for (const char* name : {"PKSOld", "PKSAncient", "KSExtra"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(registered.contains(name));
        // Nothing of the refused library ran: the fixtures journal every call they get.
        for (const QString& entry : Journal::entries())
            EXPECT_FALSE(entry.startsWith(QString("kestrova/") + name) ||
                         entry.contains(QString("/") + name + " "))
                << entry.toStdString();
    }
    QStringList skipped;
    for (const TZManager::SkippedPlugin& plugin : host.main->manager()->skipped_plugins())
        skipped << plugin.name;
    // The names come in name order, not in the order they were added (PKSOld was added before
    // PKSAncient).
    EXPECT_EQ(skipped, (QStringList{"KSExtra", "PKSAncient", "PKSOld"}));
    const QStringList logged = Journal::entries().filter("plug-in skipped: ");
    // One log line for each refused library.
    ASSERT_EQ(logged.size(), 3) << Journal::entries().join('\n').toStdString();
    EXPECT_TRUE(logged.filter("PKSOld").value(0).contains(
        "was built for interface version 2; this program needs version 1"));
    EXPECT_TRUE(logged.filter("PKSAncient").value(0).contains("exports no interface version"));
    // The accepted optional plug-in is initialised exactly once.
    EXPECT_EQ(Journal::entries().filter("PKSGood init").size(), 1);

    ASSERT_TRUE(waitUntil([&] { return !boxes.texts().isEmpty(); }));
    EXPECT_EQ(
        boxes.texts(),
        QStringList{"以下插件与本程序的插件接口版本不符，未加载：KSExtra, PKSAncient, PKSOld"});
}
