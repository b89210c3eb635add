// The live output's reconnects stay on the state text while they last, beside the bar's own
// texts (the remaining-time tick rewrites those every second), and the recovery shows for a few
// seconds before the plain texts come back.

#include <gtest/gtest.h>

#include <QToolButton>
#include <functional>

#include "BarHarness.h"
#include "ControlBar.h"
#include "LiveNote.h"

namespace {

const char* const kStalled = "直播服务器没有响应，2 秒后重新连接...";
const char* const kLost = "直播连接中断，2 秒后重新连接...";
const char* const kBack = "直播已重新连接";

struct Step {
    const char* name;
    std::function<void(BarHarness&)> act;
    QString stateText;  // the last state text after the step
};

void note(BarHarness& h, const char* message, const char* text) {
    h.bar->recv_msg(message, const_cast<char*>(text));
    h.process_events();
}

// One second of a recording: the elapsed time and, when timed, the remaining time.
void second(BarHarness& h, int times = 1) {
    for (int i = 0; i < times; ++i) {
        h.bar->recordingTimer().time();
        if (h.bar->remainingTimer().isActive())
            h.bar->remainingTimer().time();
    }
}

QString beside(const QString& state, const char* noteText) {
    return state + QStringLiteral("  ") + QString::fromUtf8(noteText);
}

void walk(BarHarness& h, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(h);
        EXPECT_EQ(h.state_text().toStdString(), step.stateText.toStdString());
    }
}

}  // namespace

TEST(ControlBarLiveNote, AReconnectStaysBesideTheRemainingTimeUntilTheStreamIsBack) {
    BarHarness h;
    h.init();
    h.start(0, true, 90);
    const int recovered = LiveNote::kRecoveredTicks;
    walk(h, {
        {"a second", [](BarHarness& h) { second(h); }, "剩下时间：00:01:29"},
        {"stalled", [](BarHarness& h) { note(h, "LIVE_WARNING", kStalled); },
         beside("剩下时间：00:01:29", kStalled)},
        {"ticks go on", [&](BarHarness& h) { second(h, recovered + 2); },
         beside("剩下时间：00:01:22", kStalled)},
        {"lost while stalled", [](BarHarness& h) { note(h, "LIVE_WARNING", kLost); },
         beside("剩下时间：00:01:22", kLost)},
        {"pause", [](BarHarness& h) { h.button("tb_start_pause")->click(); },
         beside("处于暂停中...", kLost)},
        {"resume", [](BarHarness& h) { h.button("tb_start_pause")->click(); },
         beside("已经开始中...", kLost)},
        {"back", [](BarHarness& h) { note(h, "LIVE_RECONNECTED", kBack); },
         beside("已经开始中...", kBack)},
        {"the recovery shows a while", [&](BarHarness& h) { second(h, recovered - 1); },
         beside(QStringLiteral("剩下时间：00:01:%1").arg(22 - (recovered - 1)), kBack)},
        {"then goes", [](BarHarness& h) { second(h); },
         QStringLiteral("剩下时间：00:01:%1").arg(22 - recovered)},
        {"lost again, then stop", [](BarHarness& h) {
             note(h, "LIVE_WARNING", kLost);
             h.button("tb_stop")->click();
         }, "文件已保存到/rec目录"},
        {"a late note after the stop", [](BarHarness& h) { note(h, "LIVE_WARNING", kStalled); },
         "文件已保存到/rec目录"},
    });
}

TEST(ControlBarLiveNote, WithoutTimeLimitTheRecordingTextCarriesTheNote) {
    BarHarness h;
    h.init();
    h.start(0);
    walk(h, {
        {"started", [](BarHarness&) {}, "已经开始中..."},
        {"lost", [](BarHarness& h) { note(h, "LIVE_WARNING", kLost); },
         beside("已经开始中...", kLost)},
        {"seconds pass", [](BarHarness& h) { second(h, 30); }, beside("已经开始中...", kLost)},
        {"back", [](BarHarness& h) { note(h, "LIVE_RECONNECTED", kBack); },
         beside("已经开始中...", kBack)},
        {"recovery over", [](BarHarness& h) { second(h, LiveNote::kRecoveredTicks); },
         "已经开始中..."},
    });
    // The next recording starts without the last one's news.
    note(h, "LIVE_WARNING", kLost);
    h.button("tb_stop")->click();
    h.start(0);
    EXPECT_EQ(h.state_text(), "已经开始中...");
}
