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
#include "TZNotification.h"
#include "TestMain.h"
#include "TestPluginTree.h"

namespace {

// Fills the tree with fake services and the pipeline before making the main object, which these
// tests never delete.
TestMain* main_with_pipeline(TestPluginTree& tree) {
    tree.add_fake_services();
    tree.add_pipeline();
    return new TestMain();
}

}  // namespace

TEST(TZMain, PublishesIdentityAndChoosesTheVersionedConfigFile) {
    TestPluginTree tree;
    // Cleared before the main object is made, so the configuration path set during construction is
    // in the journal.
    Journal::clear();
    TestMain* main = main_with_pipeline(tree);

    EXPECT_EQ(main->m_common->globalVar("APP_NAME"), QVariant(QString("Kestrova")));
    EXPECT_EQ(main->m_common->globalVar("APP_VERSION"), QVariant(QString("3.5.6")));
    // No vendor server unless one is named.
    EXPECT_EQ(main->m_common->globalVar("HOST_ADDR"), QVariant(QString()));
    // The file name joins the APP_NAME and APP_VERSION values checked just above.
    const QString expected = tree.data_dir() + "/Kestrova/Kestrova3.5.6.ini";
    EXPECT_TRUE(Journal::entries().contains("tzbase/TZConfig setFilePath " + expected));
    EXPECT_EQ(TZMain::config_file_path(main->m_common), expected);
}

TEST(TZMain, HostAddressComesFromTheEnvironment) {
    TestPluginTree tree;
    // Set only around construction and removed at once, so the value must be read while the object
    // is made.
    qputenv("KESTROVA_HOST_ADDR", "http://127.0.0.1:8080");
    TestMain* main = main_with_pipeline(tree);
    qunsetenv("KESTROVA_HOST_ADDR");

    EXPECT_EQ(main->m_common->globalVar("HOST_ADDR"), QVariant(QString("http://127.0.0.1:8080")));
}

TEST(TZMain, RelaysItsMessagesAndAnswersOneToEveryName) {
    TestPluginTree tree;
    TestMain* main = main_with_pipeline(tree);
    TZNotification* relay = TZNotification::instance();
    // The spies count the relay's signals emitted while the messages below are handled.
    QSignalSpy version(relay, &TZNotification::find_new_version);
    QSignalSpy mic(relay, &TZNotification::mic_not_found);
    QSignalSpy encode(relay, &TZNotification::sg_encode_error);
    QSignalSpy freq(relay, &TZNotification::hook_freq_error);

    QString error("编码失败");
    // Every name, whether known, unknown or in the wrong case, is answered with 1; only the exact
    // known names raise a relay signal.
    EXPECT_EQ(main->send_msg("TZMain", "FIND_NEW_VERSION", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "MIC_NOT_FOUND", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "ENCODE_ERROR", &error), 1);
    EXPECT_EQ(main->send_msg("TZMain", "NOT_A_MESSAGE", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "find_new_version", nullptr), 1);  // case-sensitive

    EXPECT_EQ(version.count(), 1);
    EXPECT_EQ(mic.count(), 1);
    ASSERT_EQ(encode.count(), 1);
    EXPECT_EQ(encode.at(0).at(0).toString(), "编码失败");
    // HOOK_FREQ_ERROR was never sent, so its signal stays silent.
    EXPECT_EQ(freq.count(), 0);
}

TEST(TZMain, MessagesWithoutTheirPayloadAreIgnoredNotDereferenced) {
    TestPluginTree tree;
    TestMain* main = main_with_pipeline(tree);
    QSignalSpy encode(TZNotification::instance(), &TZNotification::sg_encode_error);
    QSignalSpy freq(TZNotification::instance(), &TZNotification::hook_freq_error);
    Journal::clear();

    // Both names still answer 1 with a null payload.
    EXPECT_EQ(main->send_msg("TZMain", "ENCODE_ERROR", nullptr), 1);
    EXPECT_EQ(main->send_msg("TZMain", "HOOK_FREQ_ERROR", nullptr), 1);

    EXPECT_EQ(encode.count(), 0);
    EXPECT_EQ(freq.count(), 0);
    // The recording is still stopped.
    EXPECT_TRUE(Journal::entries().contains("ui/KSControlBar recv STOP null"));
}

TEST(TZMain, SoundRateErrorFromAWorkerStopsTheBarThenReachesTheGuiThread) {
    TestPluginTree tree;
    TestMain* main = main_with_pipeline(tree);
    Journal::clear();

    QObject receiver;  // lives in the GUI thread
    // Written in the GUI thread by the connected lambda; reported stays 0 until delivery.
    int reported = 0;
    QThread* reportedOn = nullptr;
    bool stoppedFirst = false;
    QObject::connect(
        TZNotification::instance(), &TZNotification::hook_freq_error, &receiver, [&](int freq) {
            reported = freq;
            reportedOn = QThread::currentThread();
            stoppedFirst = Journal::entries().contains("ui/KSControlBar recv STOP null");
        });

    // Sent from a worker thread while the receiver lives in the GUI thread, so delivery waits for
    // the GUI event loop.
    std::thread audio([main] {
        int rate = 44100;  // gone when the thread ends: the relay must have copied it
        main->send_msg("TZMain", "HOOK_FREQ_ERROR", &rate);
    });
    audio.join();
    EXPECT_EQ(reported, 0);  // queued, not yet delivered

    QElapsedTimer waited;
    waited.start();
    // Events are pumped until the value arrives, for at most 10 s.
    while (reported == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents();
    EXPECT_EQ(reported, 44100);
    EXPECT_EQ(reportedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(stoppedFirst);
}

TEST(TZMain, InitLogsAMissingWindowThenAMissingConfiguration) {
    TestPluginTree tree;
    TestMain* main = main_with_pipeline(tree);
    main->m_log = main->log_manager()->registerLogModule("Kestrova");
    QWidget window;

    Journal::clear();
    // Of the three init calls, only the first (no window) and the third (no configuration) log; at
    // the second, both are present.
    main->init();
    main->setMainWindow(&window);
    main->init();  // window and configuration present: nothing to say
    IConfig* config = main->m_config;
    main->m_config = nullptr;
    main->init();
    main->m_config = config;

    EXPECT_EQ(Journal::entries(),
              (QStringList{"tzbase/TZLog log_l ERROR|init|main window is empty .. big error ..",
                           "tzbase/TZLog log_l ERROR|init|config is not init .. big error .."}));
    EXPECT_EQ(main->m_mainWindow, &window);
    // failed_by returns the name of the start-up check that threw, here the one guarding a null
    // main window.
    EXPECT_EQ(FatalCheck::failed_by([main] { main->setMainWindow(nullptr); }), "m_mainWindow");
}

TEST(TZMain, HttpManagerIsRequired) {
    TestPluginTree tree;
    TestMain* main = main_with_pipeline(tree);

    // Fetching the HTTP manager on this tree fails the start-up check named "http" instead of
    // returning.
    EXPECT_EQ(FatalCheck::failed_by([main] { main->get_http_manager(); }), "http");
}
