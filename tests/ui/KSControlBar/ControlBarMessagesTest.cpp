// What the bar sends and how it answers: the start and stop sequences, "STOP" from other
// threads, start-up, the tray, configuration, preview, source and local/live choices, the form.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <thread>

#include "BarHarness.h"
#include "ControlBar.h"
#include "ICommon.h"
#include "IConfig.h"

// With no delay, start answers the bar's own READY_DATA, then asks the settings panel and voice
// control, minimises the main window, and only then sends INIT and START to the encoder before the
// state text.
TEST(ControlBarMessages, StartAndStopSendTheirMessagesInOrder) {
    BarHarness h;
    h.init();
    h.start(0);
    EXPECT_EQ(h.bus.lines(), (QStringList{
                                QStringLiteral("KSControlBar READY_DATA"),
                                QStringLiteral("KSSettingWidget READY_DATA"),
                                QStringLiteral("KSVoiceControl READY_DATA"),
                                QStringLiteral("TZMain SHOW_MIN"),
                                QStringLiteral("KSEncode INIT"),
                                QStringLiteral("KSEncode START"),
                                QStringLiteral("KSStateBar UPDATE_STATE 已经开始中..."),
                            }));
    // The bar's own "READY_DATA" published its choices before the recording was initialised.
    EXPECT_EQ(h.common->globalVar("ControlBar/isLive"), QVariant(false));
    EXPECT_EQ(h.common->globalVar("ControlBar/isPre"), QVariant(false));

    // Stop reaches the encoder before the file name is updated, the saved text is shown and the
    // window is restored.
    h.bus.clear();
    h.button("tb_stop")->click();
    EXPECT_EQ(h.bus.lines(), (QStringList{
                                QStringLiteral("KSEncode STOP"),
                                QStringLiteral("KSSettingWidget UPDATE_FILE_NAME"),
                                QStringLiteral("KSStateBar UPDATE_STATE 文件已保存到/rec目录"),
                                QStringLiteral("TZMain SHOW_NORMAL"),
                            }));
}

// recv_msg("STOP") from another thread returns 1 at once and only queues the stop; nothing is sent
// and the state stays Recording until the GUI thread's event loop runs.
TEST(ControlBarMessages, StopFromAWorkerThreadRunsOnTheGuiThread) {
    BarHarness h;
    h.init();
    h.start(0);
    h.bus.clear();
    int answer = 0;
    std::thread worker([&] { answer = h.bar->recv_msg("STOP", nullptr); });
    worker.join();
    EXPECT_EQ(answer, 1);
    // Nothing ran on the worker: the stop waits for the GUI thread's event loop.
    EXPECT_TRUE(h.bus.lines().isEmpty()) << qPrintable(h.bus.lines().join(','));
    EXPECT_EQ(h.bar->state(), ControlBar::Recording);

    h.process_events();
    EXPECT_EQ(h.bar->state(), ControlBar::Idle);
    EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSEncode STOP")).size(), 1);
    // Every bus call, the encoder's STOP included, was made on the application's own thread.
    for (QThread* thread : h.bus.threads())
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST(ControlBarMessages, StopOnTheGuiThreadIsDoneWhenTheMessageReturns) {
    // The host's exit and upgrade sequences rely on the recording being stopped at once.
    BarHarness h;
    h.init();
    h.start(0);
    // On the GUI thread the same message stops synchronously, with exactly one STOP to the
    // encoder.
    h.bar->recv_msg("STOP", nullptr);
    EXPECT_EQ(h.bar->state(), ControlBar::Idle);
    EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSEncode STOP")).size(), 1);
}

// Calls bar->init() directly rather than h.init(), so the messages init sends stay in the record
// and the delayed choice can be watched.
TEST(ControlBarMessages, InitHandsOverTheTrayAndChoosesTheFullScreen) {
    BarHarness h;
    h.common->setGlobalVar("FAKE_SCREEN_RECT", QRect(0, 0, 1280, 720));
    h.bar->init();
    // The tray is handed over first, with a pointer payload.
    EXPECT_EQ(h.bus.lines().value(0), QStringLiteral("TZMain CREATE_SYSTRAY pointer"));
    ASSERT_NE(h.bar->trayIcon(), nullptr);
    EXPECT_EQ(h.bar->trayIcon()->contextMenu(), h.bar->trayMenu());
    EXPECT_FALSE(h.bar->trayIcon()->icon().isNull());
    QStringList entries;
    for (QAction* action : h.bar->trayMenu()->actions()) {
        entries << action->text();
        EXPECT_FALSE(action->icon().isNull()) << qPrintable(action->text());
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("开始录制 & 暂停"), QStringLiteral("停止程序"),
                                    QStringLiteral("退出程序")}));
    EXPECT_EQ(h.state_text(), QStringLiteral("已经准备就绪..."));
    EXPECT_TRUE(h.button("tb_fullscreen")->isChecked());
    // The full-screen button is checked at once, but MovieRect is written only when the delayed
    // choice runs; it then equals FAKE_SCREEN_RECT, and KSScreenItem START is sent once.
    EXPECT_TRUE(h.common->globalVar("MovieRect").isNull()) << "the choice runs 100 ms later";
    ASSERT_TRUE(waitUntil([&] { return !h.common->globalVar("MovieRect").isNull(); }));
    EXPECT_EQ(h.common->globalVar("MovieRect").toRect(), QRect(0, 0, 1280, 720));
    EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSScreenItem")),
              QStringList{QStringLiteral("KSScreenItem START")});
}

TEST(ControlBarMessages, TrayStopAndExitEntries) {
    BarHarness h;
    h.init();
    h.start(0);
    // Entry 1 stops the recording; entry 2 sends nothing but TZMain EXIT.
    h.bar->trayMenu()->actions().at(1)->trigger();
    EXPECT_EQ(h.bar->state(), ControlBar::Idle);
    h.bus.clear();
    h.bar->trayMenu()->actions().at(2)->trigger();
    EXPECT_EQ(h.bus.lines(), QStringList{QStringLiteral("TZMain EXIT")});
}

TEST(ControlBarMessages, ConfigurationIsReadAtInitAndWrittenOnRequest) {
    BarHarness h;
    // A settings file from before both outputs could be chosen: "isLive" alone.
    h.config->write("ControlBar/isLive", true);
    h.config->write("ControlBar/isPre", true);
    h.init();
    EXPECT_TRUE(h.check("cb_live")->isChecked());
    EXPECT_FALSE(h.check("cb_local")->isChecked());
    EXPECT_TRUE(h.button("cb_pre")->isChecked());

    h.check("cb_local")->click();  // both
    h.check("cb_live")->click();   // the file alone
    h.button("cb_pre")->click();
    // WRITE_CFG writes all three choices; READY_DATA both writes them and publishes them as global
    // variables.
    h.bar->recv_msg("WRITE_CFG", nullptr);
    EXPECT_EQ(h.config->read("ControlBar/isLive"), QVariant(false));
    EXPECT_EQ(h.config->read("ControlBar/isLocal"), QVariant(true));
    EXPECT_EQ(h.config->read("ControlBar/isPre"), QVariant(false));

    h.check("cb_live")->click();  // both again
    h.bar->recv_msg("READY_DATA", nullptr);
    EXPECT_EQ(h.config->read("ControlBar/isLive"), QVariant(true));
    EXPECT_EQ(h.common->globalVar("ControlBar/isLive"), QVariant(true));
    EXPECT_EQ(h.common->globalVar("ControlBar/isLocal"), QVariant(true));
    EXPECT_EQ(h.common->globalVar("ControlBar/isPre"), QVariant(false));

    // And when the bar goes away.
    h.check("cb_local")->click();
    // The bar's destructor writes the current choices as well; setting `bar` to null keeps the
    // harness from deleting it again.
    delete h.bar;
    h.bar = nullptr;
    EXPECT_EQ(h.config->read("ControlBar/isLive"), QVariant(true));
    EXPECT_EQ(h.config->read("ControlBar/isLocal"), QVariant(false));
}

TEST(ControlBarMessages, StoredChoicesOfBothOutputsLoadAsTheyWereSaved) {
    const struct {
        QVariant live, local;
        bool liveChecked, localChecked;
    } rows[] = {{QVariant(), QVariant(), false, true},  // nothing stored: the file
                {false, QVariant(), false, true},       // older files: the opposite of isLive
                {true, QVariant(), true, false},
                {true, true, true, true},
                {true, false, true, false},
                {false, false, false, true}};  // no output at all cannot be: the file
    // A fresh harness per row resets the stored keys to null, so each row sees only what it
    // writes.
    for (const auto& row : rows) {
        BarHarness h;
        if (!row.live.isNull())
            h.config->write("ControlBar/isLive", row.live);
        if (!row.local.isNull())
            h.config->write("ControlBar/isLocal", row.local);
        h.init();
        EXPECT_EQ(h.check("cb_live")->isChecked(), row.liveChecked);
        EXPECT_EQ(h.check("cb_local")->isChecked(), row.localChecked);
    }
}

TEST(ControlBarMessages, PreviewSwitchTellsTheViewAndTheScreenItem) {
    const struct {
        const char* how;
        bool on;
    } cases[] = {{"START_PREVIEW", true}, {"STOP_PREVIEW", false}, {"click", true}};
    BarHarness h;
    h.init();
    // The cases share one harness, so their order matters: the click turns the preview back on
    // after STOP_PREVIEW.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        h.bus.clear();
        if (qstrcmp(c.how, "click") == 0) {
            h.button("cb_pre")->click();
        } else {
            h.bar->recv_msg(c.how, nullptr);
        }
        const QString value = c.on ? QStringLiteral("true") : QStringLiteral("false");
        // Each way of switching sends the same three messages in this order and publishes isPre.
        EXPECT_EQ(h.bus.lines(), (QStringList{
                                    QStringLiteral("TZGraphicsView SWITCH_PREVIEW ") + value,
                                    QStringLiteral("KSScreenItem SWITCH_PREVIEW ") + value,
                                    QStringLiteral("TZGraphicsView RESIZE_EVENT"),
                                }));
        EXPECT_EQ(h.button("cb_pre")->isChecked(), c.on);
        EXPECT_EQ(h.common->globalVar("ControlBar/isPre"), QVariant(c.on));
    }
}

TEST(ControlBarMessages, SourceChoiceKeepsOneButtonCheckedUntilTheSelectorAnswers) {
    BarHarness h;
    h.init();
    QToolButton* full = h.button("tb_fullscreen");
    QToolButton* area = h.button("tb_screenshot");
    // Clicking the checked full-screen button leaves it checked and sends nothing.
    full->click();  // checked → clicked: stays checked, nothing sent
    EXPECT_TRUE(full->isChecked());
    EXPECT_TRUE(h.bus.lines().isEmpty());

    // Choosing an area only asks the selector; both buttons stay checked until SELECT_OK unchecks
    // full screen or SELECT_CANCEL unchecks the area.
    area->click();
    EXPECT_TRUE(area->isChecked());
    EXPECT_TRUE(full->isChecked());
    EXPECT_EQ(h.bus.lines(), QStringList{QStringLiteral("KSAreaItem SHOT_SCREEN")});
    area->click();
    EXPECT_TRUE(area->isChecked());
    h.bar->recv_msg("SELECT_OK", nullptr);
    EXPECT_FALSE(full->isChecked());
    EXPECT_TRUE(area->isChecked());

    h.bus.clear();
    // Back to full screen: the area button is unchecked and the screen item is restarted.
    full->click();
    EXPECT_TRUE(full->isChecked());
    EXPECT_FALSE(area->isChecked());
    EXPECT_EQ(h.bus.lines(), QStringList{QStringLiteral("KSScreenItem START")});

    area->click();
    h.bar->recv_msg("SELECT_CANCEL", nullptr);
    EXPECT_FALSE(area->isChecked());
    EXPECT_TRUE(full->isChecked());
}

TEST(ControlBarMessages, LocalAndLiveAreChosenApartButNeverBothOff) {
    BarHarness h;
    h.init();
    QCheckBox* live = h.check("cb_live");
    QCheckBox* local = h.check("cb_local");
    const struct {
        QCheckBox* clicked;
        bool live, local;
    } clicks[] = {{live, true, true},   {local, true, false}, {live, true, false},
                  {local, true, true},  {live, false, true},  {local, false, true}};
    for (const auto& c : clicks) {
        c.clicked->click();
        EXPECT_EQ(live->isChecked(), c.live);
        EXPECT_EQ(local->isChecked(), c.local);
    }
    // SET_LIVE gives live only and SET_LIVE_LOCAL gives both, whatever was chosen before.
    h.bar->recv_msg("SET_LIVE", nullptr);
    EXPECT_TRUE(live->isChecked());
    EXPECT_FALSE(local->isChecked());
    h.bar->recv_msg("SET_LIVE_LOCAL", nullptr);
    EXPECT_TRUE(live->isChecked());
    EXPECT_TRUE(local->isChecked());
}

TEST(ControlBarMessages, WidgetsOfOtherPluginsJoinTheirLayouts) {
    BarHarness h;
    h.init();
    QWidget voice;
    QWidget plugin;
    // Each message answers 1; a null ADD_PLUGIN payload adds nothing, so the plug-in layout keeps
    // one item.
    EXPECT_EQ(h.bar->recv_msg("ADD_VOICECONTROL", &voice), 1);
    EXPECT_EQ(h.bar->recv_msg("ADD_PLUGIN", &plugin), 1);
    EXPECT_EQ(h.bar->recv_msg("ADD_PLUGIN", nullptr), 1);
    auto* voiceLayout = h.bar->findChild<QHBoxLayout*>(QStringLiteral("hl_voiceLayout"));
    auto* pluginLayout = h.bar->findChild<QHBoxLayout*>(QStringLiteral("hl_plugins"));
    ASSERT_TRUE(voiceLayout && pluginLayout);
    EXPECT_EQ(voiceLayout->indexOf(&voice), 0);
    EXPECT_EQ(pluginLayout->indexOf(&plugin), 0);
    EXPECT_EQ(pluginLayout->count(), 1);
    // The layouts own them now; take them back before they go out of scope.
    voice.setParent(nullptr);
    plugin.setParent(nullptr);
}

TEST(ControlBarMessages, WindowModesShowAndHideThePreviewButtonAndDirOpensTheFolder) {
    BarHarness h;
    h.init();
    h.bar->recv_msg("SHOW_MINIMODE", nullptr);
    EXPECT_TRUE(h.button("cb_pre")->isHidden());
    h.bar->recv_msg("SHOW_WINDOWMODE", nullptr);
    EXPECT_FALSE(h.button("cb_pre")->isHidden());
    h.button("tb_dir")->click();
    // The two mode messages send nothing on the bus; only the folder button does, and an unknown
    // message still answers 1.
    EXPECT_EQ(h.bus.lines(), QStringList{QStringLiteral("KSSettingWidget OPEN_DIR")});
    EXPECT_EQ(h.bar->recv_msg("NO_SUCH_MESSAGE", nullptr), 1);
}

// Checked without init(), so these are the form's own defaults.
TEST(ControlBarMessages, FormHasTheNamedControls) {
    BarHarness h;
    EXPECT_EQ(h.bar->objectName(), QStringLiteral("ControlBar"));
    EXPECT_EQ(h.bar->windowTitle(), QStringLiteral("Form"));
    const struct {
        const char* name;
        const char* text;
        const char* tip;
        bool checkable;
    } buttons[] = {
        {"tb_start_pause", "开始", "录制 & 暂停", false},
        {"tb_stop", "停止", "停止录制", false},
        {"tb_fullscreen", "屏幕", "选择全屏录制", true},
        {"tb_screenshot", "选区", "选择录制区域", true},
        {"tb_dir", "", "跳转到路径", false},
        {"cb_pre", "预览", "", true},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        QToolButton* button = h.button(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tip));
        EXPECT_EQ(button->isCheckable(), b.checkable);
        // All six share width, icon size and auto-raise; only tb_dir shows its icon alone.
        EXPECT_EQ(button->maximumWidth(), 39);
        EXPECT_EQ(button->iconSize(), QSize(16, 22));
        EXPECT_TRUE(button->autoRaise());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->toolButtonStyle(), qstrcmp(b.name, "tb_dir") == 0
                                                 ? Qt::ToolButtonIconOnly
                                                 : Qt::ToolButtonTextUnderIcon);
    }
    EXPECT_EQ(h.check("cb_live")->text(), QStringLiteral("直播"));
    EXPECT_FALSE(h.check("cb_live")->isChecked());
    EXPECT_EQ(h.check("cb_local")->text(), QStringLiteral("存盘"));
    // By default the file output is on and live output off.
    EXPECT_TRUE(h.check("cb_local")->isChecked());
    EXPECT_NE(h.bar->findChild<QGroupBox*>(QStringLiteral("groupBox_control")), nullptr);
    EXPECT_NE(h.bar->findChild<QLabel*>(QStringLiteral("label")), nullptr);
}
