// The bar's recording state machine: start with and without count-down, pause, resume, stop in
// every state, failed starts and timed recordings.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QToolButton>

#include "BarHarness.h"
#include "CDWidget.h"
#include "ControlBar.h"
#include "ICommon.h"

namespace {

// A null shared instance counts as not running, so the check is safe to use before any count-down
// has created the overlay.
bool overlayRunning() {
    return CDWidget::shared() && CDWidget::shared()->isActive();
}

// Index 0 is used as the tray's start/pause action and index 1 as the action whose enabled state
// follows the stop button. at() requires the menu to hold that many actions.
QAction* trayAction(ControlBar* bar, int index) {
    return bar->trayMenu()->actions().at(index);
}

}  // namespace

// Each row performs one action and then checks the state, the start button's text and enabled
// flag, the stop button, the tray action at index 1, the first encoder message and the latest
// state text. With delay 2 the first step only shows the overlay, the next step shows 1 second
// left, and the third step ends the count-down and opens the encoder.
TEST(ControlBarStates, WalksIdleCountingRecordingPausedRecordingIdle) {
    BarHarness h;
    h.init();
    const struct Step {
        const char* name;
        std::function<void()> act;
        ControlBar::BarState state;
        const char* startText;
        bool startEnabled;
        bool stopEnabled;
        const char* encoderMessage;  // the one message "KSEncode" got in this step, or null
        const char* stateText;       // the last state text, or null when none is sent
    } steps[] = {
        {"start with delay 2", [&] { h.start(2); }, ControlBar::Recording, "开始", false, false,
         nullptr, nullptr},
        {"count-down 1", [&] { h.countdown_step(); }, ControlBar::Recording, "开始", false, false,
         nullptr, "开始倒计时：1 秒"},
        {"count-down ends", [&] { h.countdown_step(); }, ControlBar::Recording, "暂停", true, true,
         "INIT", "已经开始中..."},
        {"pause", [&] { h.button("tb_start_pause")->click(); }, ControlBar::Paused, "继续", true,
         true, "PAUSE", "处于暂停中..."},
        {"resume", [&] { h.button("tb_start_pause")->click(); }, ControlBar::Recording, "暂停",
         true, true, "RESUME", "已经开始中..."},
        {"stop", [&] { h.button("tb_stop")->click(); }, ControlBar::Idle, "开始", true, false,
         "STOP", "文件已保存到/rec目录"},
    };
    // Clearing the bus before each action means the encoder lines and state text checked
    // afterwards belong to this step alone.
    for (const Step& step : steps) {
        h.bus.clear();
        step.act();
        SCOPED_TRACE(step.name);
        EXPECT_EQ(h.bar->state(), step.state);
        EXPECT_EQ(h.button("tb_start_pause")->text(), QString::fromUtf8(step.startText));
        EXPECT_EQ(h.button("tb_start_pause")->isEnabled(), step.startEnabled);
        EXPECT_EQ(h.button("tb_stop")->isEnabled(), step.stopEnabled);
        // The tray's second action must be enabled exactly when the stop button is, in every step.
        EXPECT_EQ(trayAction(h.bar, 1)->isEnabled(), step.stopEnabled);
        const QStringList encoder = h.bus.linesStartingWith(QStringLiteral("KSEncode "));
        if (step.encoderMessage) {
            // value(0) returns an empty string when nothing was sent, so a missing message fails
            // the comparison instead of aborting. Only the first encoder line is compared, so the
            // START that follows INIT is not checked here.
            EXPECT_EQ(encoder.value(0), QStringLiteral("KSEncode ") + step.encoderMessage);
        } else {
            // The joined list is printed on failure to show which unexpected encoder messages
            // arrived.
            EXPECT_TRUE(encoder.isEmpty()) << qPrintable(encoder.join(','));
        }
        // The first step sends no state text, because a start with a delay only brings up the
        // overlay, so a null entry skips this check.
        if (step.stateText) {
            EXPECT_EQ(h.state_text(), QString::fromUtf8(step.stateText));
        }
    }
    // Choices are locked while recording and free again once idle.
    EXPECT_TRUE(h.button("tb_fullscreen")->isEnabled());
    EXPECT_TRUE(h.check("cb_live")->isEnabled());
}

// STOP is delivered straight to recv_msg in each of four states. Only the recording and paused
// cases stop the encoder, because during the count-down INIT has not been sent yet. Every case
// must end idle, with the window restore as the last bus line, both timers stopped and no overlay
// running.
TEST(ControlBarStates, StopInEveryStateEndsIdleAndRestoresTheWindow) {
    const struct {
        const char* name;
        int delay;
        int pauses;
        bool encoderStopped;
    } cases[] = {
        {"idle", -1, 0, false},
        {"counting down", 3, 0, false},
        {"recording", 0, 0, true},
        {"paused", 0, 1, true},
    };
    // A fresh harness for each case keeps one case's bar state from leaking into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BarHarness h;
        h.init();
        // A delay of -1 marks the idle case, in which nothing is started before the stop.
        if (c.delay >= 0)
            h.start(c.delay);
        // With delay 0 the bar is already recording, so one click pauses it.
        for (int i = 0; i < c.pauses; ++i)
            h.button("tb_start_pause")->click();
        h.bus.clear();
        h.bar->recv_msg("STOP", nullptr);
        EXPECT_EQ(h.bar->state(), ControlBar::Idle);
        EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSEncode STOP")).size(),
                  c.encoderStopped ? 1 : 0);
        // value() on the last index yields an empty string for an empty list instead of asserting
        // as last() would.
        EXPECT_EQ(h.bus.lines().value(h.bus.lines().size() - 1), QStringLiteral("TZMain SHOW_NORMAL"));
        EXPECT_FALSE(h.bar->recordingTimer().isActive());
        EXPECT_FALSE(h.bar->remainingTimer().isActive());
        EXPECT_TRUE(h.button("tb_start_pause")->isEnabled());
        EXPECT_FALSE(overlayRunning());
    }
}

// One step of a 3-second count-down leaves 2 seconds shown. STOP must remove the overlay for good,
// a slot_start that was queued before the stop must start nothing, and a later start must run
// normally.
TEST(ControlBarStates, StopDuringTheCountDownCancelsItForGood) {
    BarHarness h;
    h.init();
    h.start(3);
    h.countdown_step();
    EXPECT_EQ(h.state_text(), QStringLiteral("开始倒计时：2 秒"));
    h.bar->recv_msg("STOP", nullptr);
    EXPECT_FALSE(overlayRunning());
    EXPECT_FALSE(CDWidget::shared()->isVisible());
    // A step that was already queued when the stop came starts nothing either.
    QMetaObject::invokeMethod(h.bar, "slot_start", Qt::QueuedConnection, Q_ARG(int, 0));
    h.process_events();
    EXPECT_EQ(h.bar->state(), ControlBar::Idle);
    EXPECT_TRUE(h.bus.linesStartingWith(QStringLiteral("KSEncode")).isEmpty());
    EXPECT_FALSE(h.bar->recordingTimer().isActive());
    // The next start counts down afresh.
    h.bus.clear();
    // Both INIT and START appear, so nothing left over from the cancelled count-down blocks a new
    // start.
    h.start(0);
    EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSEncode")),
              (QStringList{QStringLiteral("KSEncode INIT"), QStringLiteral("KSEncode START")}));
}

// With delay 3 the window is minimised once and the overlay is shown. The first two steps send the
// texts for 2 and 1 seconds without touching the encoder. The third step reaches 0, hides the
// overlay, sends INIT then START and starts the elapsed timer.
TEST(ControlBarStates, CountDownShowsTheOverlayAndStartsTheEncoderAtZero) {
    BarHarness h;
    h.init();
    h.start(3);
    EXPECT_TRUE(overlayRunning());
    EXPECT_TRUE(CDWidget::shared()->isVisible());
    EXPECT_TRUE(h.bar->isCountingDown());
    EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("TZMain SHOW_MIN")).size(), 1);
    h.countdown_step();
    h.countdown_step();
    EXPECT_TRUE(h.bus.linesStartingWith(QStringLiteral("KSEncode")).isEmpty());
    EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSStateBar UPDATE_STATE 开始倒计时")),
              (QStringList{QStringLiteral("KSStateBar UPDATE_STATE 开始倒计时：2 秒"),
                           QStringLiteral("KSStateBar UPDATE_STATE 开始倒计时：1 秒")}));
    h.countdown_step();
    EXPECT_FALSE(CDWidget::shared()->isVisible());
    EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSEncode")),
              (QStringList{QStringLiteral("KSEncode INIT"), QStringLiteral("KSEncode START")}));
    EXPECT_TRUE(h.bar->recordingTimer().isActive());
    // The elapsed count begins at 0 when recording starts; it does not include the count-down.
    EXPECT_EQ(h.bar->recordingTimer().value(), 0);
}

TEST(ControlBarStates, NoDelayStartsAtOnceWithoutTheOverlay) {
    // -2 checks that a negative delay is handled like 0: no overlay, the window is still minimised
    // once, and exactly two encoder lines are sent, INIT and START.
    for (int delay : {0, -2}) {
        BarHarness h;
        h.init();
        h.start(delay);
        EXPECT_FALSE(overlayRunning()) << delay;
        EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("TZMain SHOW_MIN")).size(), 1);
        EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSEncode")).size(), 2) << delay;
        EXPECT_EQ(h.bar->state(), ControlBar::Recording);
        EXPECT_TRUE(h.button("tb_stop")->isEnabled());
    }
}

// During a 2-second count-down, both a START_PAUSE message and tray action 0 are ignored and send
// nothing. After the two steps that end the count-down, the same two inputs pause and then resume.
TEST(ControlBarStates, StartPauseRequestsWaitForTheCountDownToEnd) {
    BarHarness h;
    h.init();
    h.start(2);
    h.bus.clear();
    h.bar->recv_msg("START_PAUSE", nullptr);
    trayAction(h.bar, 0)->trigger();
    // Pending events are run so that a request deferred through the event loop would also show up
    // before the bus is checked.
    h.process_events();
    EXPECT_TRUE(h.bus.lines().isEmpty()) << qPrintable(h.bus.lines().join(','));
    EXPECT_EQ(h.bar->state(), ControlBar::Recording);
    EXPECT_TRUE(overlayRunning());
    // Once recording, both reach the start/pause operation.
    h.countdown_step();
    h.countdown_step();
    h.bar->recv_msg("START_PAUSE", nullptr);
    EXPECT_EQ(h.bar->state(), ControlBar::Paused);
    trayAction(h.bar, 0)->trigger();
    EXPECT_EQ(h.bar->state(), ControlBar::Recording);
}

// Two kinds of failed start are tested. When the delay setting is missing, the start stops before
// the window is minimised, so there is nothing to restore. When the encoder answers 0 to INIT, the
// window is restored once. Both must return to idle with a reason, a log line, no START, the timer
// stopped and the controls unlocked.
TEST(ControlBarStates, AFailedStartReturnsToIdleAndSaysWhy) {
    const struct {
        const char* name;
        bool delayMissing;
        int initAnswer;
        const char* reason;
        const char* logLine;
        bool windowRestored;
    } cases[] = {
        {"no delay published", true, 1, "录制未能开始：缺少设置 SettingWidget/delay",
         "log_l ERROR|start|SettingWidget/delay is not set ...", false},
        {"encoder refuses INIT", false, 0, "录制未能开始：编码模块初始化失败",
         "log init encode module failed ...", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BarHarness h;
        h.init();
        // Answer 1 in the first case lets the start fail only because the delay setting is
        // missing.
        h.bus.setAnswer(QStringLiteral("KSEncode INIT"), c.initAnswer);
        if (c.delayMissing)
            h.settings[QStringLiteral("SettingWidget/delay")] = QVariant();
        h.button("tb_start_pause")->click();
        EXPECT_EQ(h.bar->state(), ControlBar::Idle);
        EXPECT_EQ(h.state_text(), QString::fromUtf8(c.reason));
        EXPECT_TRUE(h.log_lines().contains(QString::fromUtf8(c.logLine)))
            << qPrintable(h.log_lines().join('\n'));
        EXPECT_TRUE(h.bus.linesStartingWith(QStringLiteral("KSEncode START")).isEmpty());
        EXPECT_FALSE(h.bar->recordingTimer().isActive());
        EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("TZMain SHOW_NORMAL")).size(),
                  c.windowRestored ? 1 : 0);
        EXPECT_TRUE(h.button("tb_start_pause")->isEnabled());
        EXPECT_FALSE(h.button("tb_stop")->isEnabled());
        EXPECT_TRUE(h.button("tb_fullscreen")->isEnabled());
        EXPECT_TRUE(h.check("cb_local")->isEnabled());
        // The bar can start again once the cause is gone.
        h.bus.setAnswer(QStringLiteral("KSEncode INIT"), 1);
        h.bus.clear();
        h.start(0);
        EXPECT_EQ(h.bar->state(), ControlBar::Recording);
        EXPECT_EQ(h.state_text(), QStringLiteral("已经开始中..."));
    }
}

namespace {

// A start without a count-down whose bus stops the bar from inside the message `where`
// ("<target> <message>").
void stopInside(BarHarness& h, const char* where) {
    // Messages addressed to the bar are passed to its recv_msg, so the start sequence runs through
    // it. `where` is compared with the whole "target message" text, so the STOP is sent only from
    // inside that one message.
    h.bus.setRouter([&h, where](const QString& target, const QString& msg, void* payload) {
        if (target == QLatin1String("KSControlBar"))
            return h.bar->recv_msg(msg.toUtf8().constData(), payload);
        if (target == QLatin1String("KSSettingWidget") && msg == QLatin1String("READY_DATA"))
            h.common->setGlobalVar("SettingWidget/delay", 0);
        if (target + QLatin1Char(' ') + msg == QLatin1String(where))
            h.bar->recv_msg("STOP", nullptr);
        return -1;
    });
}

}  // namespace

TEST(ControlBarStates, AStopFromInsideTheEncoderStartIsNotOverruled) {
    BarHarness h;
    h.init();
    // The encoder gives up while starting and stops the bar from inside "START".
    stopInside(h, "KSEncode START");
    h.button("tb_start_pause")->click();
    // After the click returns the bar must still be Idle, so the remaining steps of the start must
    // not put it back into Recording.
    EXPECT_EQ(h.bar->state(), ControlBar::Idle);
    EXPECT_FALSE(h.bar->recordingTimer().isActive());
    EXPECT_TRUE(h.button("tb_start_pause")->isEnabled());
    EXPECT_EQ(h.button("tb_start_pause")->text(), QStringLiteral("开始"));
}

// A stop while the settings are being published cancels the start: the encoder, never opened,
// is neither stopped nor started afterwards.
TEST(ControlBarStates, AStopWhileTheSettingsArePublishedCancelsTheStart) {
    BarHarness h;
    h.init();
    stopInside(h, "KSVoiceControl READY_DATA");
    h.button("tb_start_pause")->click();
    EXPECT_EQ(h.bar->state(), ControlBar::Idle);
    // No count-down may be left running after the cancelled start.
    EXPECT_FALSE(h.bar->isCountingDown());
    EXPECT_TRUE(h.bus.linesStartingWith(QStringLiteral("KSEncode")).isEmpty())
        << qPrintable(h.bus.lines().join(','));
    EXPECT_TRUE(h.bus.linesStartingWith(QStringLiteral("TZMain SHOW_MIN")).isEmpty());
    EXPECT_TRUE(h.button("tb_start_pause")->isEnabled());
}

// Timer counts of 90 and -90 both give a remaining time of 90 seconds counting down. A count of 0
// gives a timer that counts up, and only that start is checked. One tick from 90 leaves 89
// seconds, shown as 00:01:29. Ticking down to 0 stops the recording with one encoder STOP, and the
// window restore is the last bus line.
TEST(ControlBarStates, TimedRecordingCountsTheRemainingTimeAndStopsItself) {
    const struct {
        int timerCount;
        int length;
        bool countsUp;
    } cases[] = {{90, 90, false}, {-90, 90, false}, {0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timerCount);
        BarHarness h;
        h.init();
        h.start(0, true, c.timerCount);
        CountTimer& remaining = h.bar->remainingTimer();
        EXPECT_TRUE(remaining.isActive());
        EXPECT_EQ(remaining.value(), c.length);
        EXPECT_EQ(remaining.isCountingUp(), c.countsUp);
        if (c.countsUp)
            continue;
        remaining.time();
        EXPECT_EQ(h.state_text(), QStringLiteral("剩下时间：00:01:29"));
        // The remaining time keeps running while paused.
        h.button("tb_start_pause")->click();
        EXPECT_TRUE(remaining.isActive());
        h.button("tb_start_pause")->click();
        h.bus.clear();
        // The loop also checks the state, so it ends as soon as the bar goes idle, after at most
        // 89 more ticks.
        while (remaining.value() > 0 && h.bar->state() != ControlBar::Idle)
            remaining.time();
        EXPECT_EQ(h.bar->state(), ControlBar::Idle);
        EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSEncode STOP")).size(), 1);
        EXPECT_EQ(h.bus.lines().last(), QStringLiteral("TZMain SHOW_NORMAL"));
        EXPECT_FALSE(remaining.isActive());
    }
}

TEST(ControlBarStates, UntimedRecordingRunsWithoutRemainingTime) {
    const struct {
        const char* name;
        // QVariant fields let a case leave either timer setting unset by giving an invalid value.
        QVariant isTimer;
        QVariant timerCount;
        const char* logLine;
    } cases[] = {
        {"timer off", false, 90, nullptr},
        {"timer switch not published", QVariant(), 90,
         "log_l ERROR|slot_start|SettingWidget/isTimer is not set ..."},
        {"length not published", true, QVariant(),
         "log_l ERROR|slot_start|SettingWidget/timerCount is not set ..."},
    };
    // With the timer off, or with either timer setting unpublished, recording still starts with
    // only the elapsed timer. The unpublished cases also log an error from slot_start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BarHarness h;
        h.init();
        h.settings[QStringLiteral("SettingWidget/isTimer")] = c.isTimer;
        h.settings[QStringLiteral("SettingWidget/timerCount")] = c.timerCount;
        h.button("tb_start_pause")->click();
        EXPECT_EQ(h.bar->state(), ControlBar::Recording);
        EXPECT_TRUE(h.bar->recordingTimer().isActive());
        EXPECT_FALSE(h.bar->remainingTimer().isActive());
        // The bar is redrawn for the recording, so it can be paused and stopped.
        EXPECT_TRUE(h.button("tb_stop")->isEnabled());
        EXPECT_EQ(h.state_text(), QStringLiteral("已经开始中..."));
        if (c.logLine) {
            EXPECT_TRUE(h.log_lines().contains(QString::fromUtf8(c.logLine)))
                << qPrintable(h.log_lines().join('\n'));
        }
    }
}

// Five ticks bring the elapsed value to 5. Pausing stops the timer and resuming restarts it
// without a reset, so the next tick sends only "00:00:06".
TEST(ControlBarStates, ElapsedTimeContinuesFromItsPausedValue) {
    BarHarness h;
    h.init();
    h.start(0);
    CountTimer& elapsed = h.bar->recordingTimer();
    for (int i = 0; i < 5; ++i)
        elapsed.time();
    h.button("tb_start_pause")->click();
    EXPECT_FALSE(elapsed.isActive());
    h.button("tb_start_pause")->click();
    EXPECT_TRUE(elapsed.isActive());
    h.bus.clear();
    elapsed.time();
    EXPECT_EQ(h.bus.lines(), QStringList{QStringLiteral("KSStateBar UPDATE_TIMER 00:00:06")});
}

// slot_rec_timer is called directly with a second count. Hours are not wrapped at 24, so 86401 =
// 24 × 3600 + 1 is shown as 24:00:01.
TEST(ControlBarStates, ElapsedTimeIsShownPastOneDay) {
    BarHarness h;
    h.init();
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{86399, "23:59:59"}, {86400, "24:00:00"}, {86401, "24:00:01"}};
    for (const auto& c : cases) {
        h.bus.clear();
        h.bar->slot_rec_timer(c.seconds);
        EXPECT_EQ(h.bus.lines(),
                  QStringList{QStringLiteral("KSStateBar UPDATE_TIMER ") + c.text});
    }
}

// Each case sets the live and local boxes, records and stops. The folder text appears whenever
// local saving was on, the live-only case shows the ready text, and each stop sends exactly one
// UPDATE_FILE_NAME.
TEST(ControlBarStates, IdleTextNamesTheFolderOnlyAfterALocalRecording) {
    const struct {
        bool live, local;
        const char* text;
    } cases[] = {{false, true, "文件已保存到/rec目录"},
                 {true, false, "已经准备就绪..."},
                 {true, true, "文件已保存到/rec目录"}};  // streamed and saved
    // After init, local is ticked and live is not, as the first case, which clicks nothing, relies
    // on.
    for (const auto& c : cases) {
        BarHarness h;
        h.init();
        EXPECT_EQ(h.bar->state(), ControlBar::Idle);
        if (c.live)
            h.check("cb_live")->click();  // both ticked
        // Unticking local after live has been ticked leaves live only.
        if (!c.local)
            h.check("cb_local")->click();
        h.start(0);
        h.button("tb_stop")->click();
        EXPECT_EQ(h.state_text(), QString::fromUtf8(c.text)) << c.live;
        EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSSettingWidget UPDATE_FILE_NAME")).size(), 1);
    }
}

// With live on and the address check answered 0, the start sends nothing but the check, shows one
// message box and stays idle. Answering 1 lets the next start record.
TEST(ControlBarStates, LiveStartWithARefusedAddressStaysIdle) {
    BarHarness h;
    h.init();
    h.check("cb_live")->click();
    h.bus.setAnswer(QStringLiteral("KSSettingWidget CHECK_RTMP_ADDR"), 0);
    h.start(0);
    EXPECT_EQ(h.bar->state(), ControlBar::Idle);
    // The check is the only bus line, so the refusal comes before any settings are published or
    // the window is minimised.
    EXPECT_EQ(h.bus.lines(), QStringList{QStringLiteral("KSSettingWidget CHECK_RTMP_ADDR")});
    EXPECT_EQ(h.boxes, QStringList{QStringLiteral("提示|请正确填写串流地址: 注意要以 rtmp:// 开头")});
    EXPECT_TRUE(h.button("tb_start_pause")->isEnabled());

    h.bus.setAnswer(QStringLiteral("KSSettingWidget CHECK_RTMP_ADDR"), 1);
    h.start(0);
    EXPECT_EQ(h.bar->state(), ControlBar::Recording);
}

// SET_LOCAL during a recording keeps local checked and shows no box. SET_LIVE during a recording
// shows a box, stops the encoder and switches to live only. While idle, both messages only flip
// the choice, with no bus traffic.
TEST(ControlBarStates, SetLiveStopsARecordingAndSetLocalOnlyFlipsTheChoice) {
    BarHarness h;
    h.init();
    h.start(0);
    h.bar->recv_msg("SET_LOCAL", nullptr);
    EXPECT_EQ(h.bar->state(), ControlBar::Recording);
    EXPECT_TRUE(h.check("cb_local")->isChecked());
    EXPECT_TRUE(h.boxes.isEmpty());

    h.bar->recv_msg("SET_LIVE", nullptr);
    EXPECT_EQ(h.bar->state(), ControlBar::Idle);
    EXPECT_EQ(h.bus.linesStartingWith(QStringLiteral("KSEncode STOP")).size(), 1);
    EXPECT_EQ(h.boxes, QStringList{QStringLiteral("Kestrova [Ombrel]|当前正在录制，录制将结束。")});
    EXPECT_TRUE(h.check("cb_live")->isChecked());
    EXPECT_FALSE(h.check("cb_local")->isChecked());

    // Idle: no box, no stop.
    h.bus.clear();
    h.bar->recv_msg("SET_LOCAL", nullptr);
    h.bar->recv_msg("SET_LIVE", nullptr);
    // bus.clear() does not empty the box list, so the single box is the one from the recording
    // stop; the idle switches added none.
    EXPECT_EQ(h.boxes.size(), 1);
    EXPECT_TRUE(h.bus.lines().isEmpty());
    EXPECT_TRUE(h.check("cb_live")->isChecked());
}
