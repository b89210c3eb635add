// The main object: identity values, configuration file, its messages and the relay.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <thread>

#include "FatalCheck.h"
#include "ICommon.h"
#include "ILog.h"
#include "Journal.h"
#include "MainWindow.h"
#include "TZNotification.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"

namespace {

// The fake services and the pipeline must be in the tree before TestMain is built, because the
// constructor uses them.
TestMain* main_with_pipeline(TestPluginTree& tree) {
    tree.add_fake_services();
    tree.add_pipeline();
    return new TestMain();
}

}  // namespace

TEST(TZMain, PublishesIdentityAndChoosesTheVersionedConfigFile) {
    TestPluginTree tree;
    // Clearing before construction leaves exactly the constructor's entries, including the
    // setFilePath call.
    Journal::clear();
    TestMain* main = main_with_pipeline(tree);

    EXPECT_EQ(main->m_common->globalVar("APP_NAME"), QVariant(QString("Kestrova")));
    EXPECT_EQ(main->m_common->globalVar("APP_VERSION"), QVariant(QString("3.5.6")));
    // No vendor server unless one is named.
    EXPECT_EQ(main->m_common->globalVar("HOST_ADDR"), QVariant(QString()));
    // The file name joins the app name and version under the data directory's app folder, here
    // "Kestrova/Kestrova3.5.6.ini".
    const QString expected = tree.data_dir() + "/Kestrova/Kestrova3.5.6.ini";
    EXPECT_TRUE(Journal::entries().contains("tzbase/TZConfig setFilePath " + expected));
    EXPECT_EQ(TZMain::config_file_path(main->m_common), expected);
}

TEST(TZMain, HostAddressComesFromTheEnvironment) {
    TestPluginTree tree;
    // Set before construction and unset right after: the value is read at construction, and
    // unsetting it keeps later tests from seeing it.
    qputenv("KESTROVA_HOST_ADDR", "http://127.0.0.1:8080");
    TestMain* main = main_with_pipeline(tree);
    qunsetenv("KESTROVA_HOST_ADDR");

    EXPECT_EQ(main->m_common->globalVar("HOST_ADDR"), QVariant(QString("http://127.0.0.1:8080")));
}

TEST(TZMain, RelaysItsMessagesAndAnswersOneToEveryName) {
    TestPluginTree tree;
    TestHost host(tree);
    BoxRecorder boxes;
    TestMain* main = host.main;
    TZNotification* relay = TZNotification::instance();
    QSignalSpy version(relay, &TZNotification::find_new_version);
    QSignalSpy mic(relay, &TZNotification::mic_not_found);
    QSignalSpy encode(relay, &TZNotification::sg_encode_error);
    QSignalSpy freq(relay, &TZNotification::hook_freq_error);

    QString error("编码失败");
    // Every call returns 1, even for an unknown name or a wrong-case name. Only the signal counts
    // below show which messages were acted on.
    EXPECT_EQ(main->send_msg("TZMain", "FIND_NEW_VERSION", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "MIC_NOT_FOUND", nullptr), 1);
    // The payload is a pointer to a QString; the emitted signal carries its text, as checked
    // below.
    EXPECT_EQ(main->send_msg("TZMain", "ENCODE_ERROR", &error), 1);
    EXPECT_EQ(main->send_msg("TZMain", "NOT_A_MESSAGE", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "find_new_version", nullptr), 1);  // case-sensitive

    EXPECT_EQ(version.count(), 1);
    EXPECT_EQ(mic.count(), 1);
    ASSERT_EQ(encode.count(), 1);
    EXPECT_EQ(encode.at(0).at(0).toString(), "编码失败");
    EXPECT_EQ(freq.count(), 0);
}

TEST(TZMain, MessagesWithoutTheirPayloadAreIgnoredNotDereferenced) {
    TestPluginTree tree;
    TestHost host(tree);
    TestMain* main = host.main;
    QSignalSpy encode(TZNotification::instance(), &TZNotification::sg_encode_error);
    QSignalSpy freq(TZNotification::instance(), &TZNotification::hook_freq_error);
    Journal::clear();

    // Without a payload neither error signal may fire, and the other two messages must not crash
    // when given null either.
    EXPECT_EQ(main->send_msg("TZMain", "ENCODE_ERROR", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "HOOK_FREQ_ERROR", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "SWITCH_AREO", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "INIT_PLUGIN_MENU", nullptr), 1);

    EXPECT_EQ(encode.count(), 0);
    EXPECT_EQ(freq.count(), 0);
    // The recording is still stopped.
    EXPECT_TRUE(Journal::entries().contains("ui/KSControlBar recv STOP null"));
}

TEST(TZMain, SoundRateErrorFromAWorkerStopsTheBarThenReachesTheGuiThread) {
    TestPluginTree tree;
    TestHost host(tree);
    BoxRecorder boxes;
    TestMain* main = host.main;
    Journal::clear();

    // Giving the lambda a GUI-thread context object makes the worker's emit a queued connection,
    // which is delivered only when this thread processes events.
    QObject receiver;  // lives in the GUI thread
    int reported = 0;
    QThread* reportedOn = nullptr;
    bool stoppedFirst = false;
    QObject::connect(
        TZNotification::instance(), &TZNotification::hook_freq_error, &receiver, [&](int freq) {
            reported = freq;
            reportedOn = QThread::currentThread();
            stoppedFirst = Journal::entries().contains("ui/KSControlBar recv STOP null");
        });

    std::thread audio([main] {
        int rate = 44100;  // gone when the thread ends: the relay must have copied it
        main->send_msg("TZMain", "HOOK_FREQ_ERROR", &rate);
    });
    audio.join();
    EXPECT_EQ(reported, 0);  // queued, not yet delivered

    QElapsedTimer waited;
    waited.start();
    // Spins the event loop for up to 10 s until the queued signal arrives.
    while (reported == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents();
    EXPECT_EQ(reported, 44100);
    EXPECT_EQ(reportedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(stoppedFirst);
    // The main window's box follows, on the GUI thread, after the bar was stopped.
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts().isEmpty(); }));
    EXPECT_EQ(boxes.texts(), QStringList{"系统声音采样异常，已经修正，请重新开始"});
    EXPECT_EQ(boxes.threads().value(0), QCoreApplication::instance()->thread());
    const QStringList entries = Journal::entries();
    EXPECT_LT(entries.indexOf("ui/KSControlBar recv STOP null"),
              entries.indexOf("box 系统声音采样异常，已经修正，请重新开始"));
}

TEST(TZMain, InitLogsAMissingWindowThenAMissingConfiguration) {
    TestPluginTree tree;
    tree.add_window_plugins();
    TestMain* main = main_with_pipeline(tree);
    main->m_log = main->log_manager()->registerLogModule("Kestrova");

    Journal::clear();
    // The first init runs before any window exists, producing the "main window is empty" line.
    main->init();
    // Building the window runs every init(), the main object's included: nothing to say then.
    auto* window = new MainWindow(nullptr, main);
    IConfig* config = main->m_config;
    // With the configuration taken away, the second init logs the missing configuration; the
    // pointer is restored straight after.
    main->m_config = nullptr;
    main->init();
    main->m_config = config;

    // Filtering on "|init|" keeps only the two init lines, in the order they were logged.
    EXPECT_EQ(Journal::entries().filter("|init|"),
              (QStringList{"tzbase/TZLog log_l ERROR|init|main window is empty .. big error ..",
                           "tzbase/TZLog log_l ERROR|init|config is not init .. big error .."}));
    EXPECT_EQ(main->m_mainWindow, window);
    // Cuts the relay singleton's connections to this window so that signals from later tests do
    // not reach it.
    TZNotification::instance()->disconnect(window);
}

TEST(TZMain, OnlyAMainWindowWillDo) {
    TestPluginTree tree;
    TestMain* main = main_with_pipeline(tree);
    QWidget plain;

    // failed_by reports which fatal check failed. A null pointer and a plain QWidget that is not a
    // MainWindow must both fail the "m_mainWindow" check.
    EXPECT_EQ(FatalCheck::failed_by([main] { main->setMainWindow(nullptr); }), "m_mainWindow");
    EXPECT_EQ(FatalCheck::failed_by([&] { main->setMainWindow(&plain); }), "m_mainWindow");
    // Without a window the main object cannot act on a message.
    EXPECT_EQ(FatalCheck::failed_by([main] { main->TZMain::recv_msg("EXIT", nullptr); }),
              "m_mainWindow");
}

TEST(TZMain, HttpManagerIsRequired) {
    TestPluginTree tree;
    TestMain* main = main_with_pipeline(tree);

    // The tree holds only the fake services and the pipeline, so the "http" check must fail.
    EXPECT_EQ(FatalCheck::failed_by([main] { main->get_http_manager(); }), "http");
}
