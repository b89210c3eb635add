// The status bar widget: its three messages, the elapsed-time text, the CPU label and the
// sampling thread's life.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLCDNumber>
#include <QLabel>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <thread>

#include "StateBar.h"
#include "WaitUntil.h"

namespace {

// A bar whose CPU thread would never report on its own (no /proc/stat, an hour's interval).
CpuSources quietSources() {
    CpuSources sources;
    sources.systemStat = QStringLiteral("/nonexistent/stat");
    sources.intervalMs = 3600 * 1000;
    return sources;
}

struct MessageCase {
    const char* message;
    const char* text;
    QString (*shown)(StateBar&);
};

QString stateText(StateBar& bar) { return bar.ui().lb_state->text(); }
QString encodeText(StateBar& bar) { return bar.ui().lb_encode->text(); }
QString timeText(StateBar& bar) { return bar.timeText(); }

class StateBarMessageTest : public ::testing::TestWithParam<MessageCase> {};

// Sent from a worker thread with a buffer that is overwritten at once: the widget changes only
// when the GUI thread runs its events, and shows the text as it was during the call.
TEST_P(StateBarMessageTest, TextArrivesOnTheGuiThread) {
    const MessageCase& c = GetParam();
    StateBar bar(quietSources());
    const QString before = c.shown(bar);
    std::thread worker([&] {
        std::string buffer = c.text;
        EXPECT_TRUE(bar.recv_msg(c.message, buffer.data()));
        std::memset(buffer.data(), 'X', buffer.size());
    });
    worker.join();
    EXPECT_EQ(c.shown(bar), before) << "widget touched off the GUI thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(c.shown(bar), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, StateBarMessageTest,
    ::testing::Values(MessageCase{"UPDATE_STATE", "开始倒计时：3 秒", stateText},
                      MessageCase{"UPDATE_ENCODE", "queue 3/5", encodeText},
                      MessageCase{"UPDATE_TIMER", "01:02:03", timeText}));

TEST(StateBarTest, StartsReadyWithZeroTime) {
    StateBar bar(quietSources());
    EXPECT_EQ(bar.ui().lb_state->text(), QStringLiteral("准备已就绪..."));
    EXPECT_EQ(bar.timeText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(bar.objectName(), QStringLiteral("StateBar"));
}

TEST(StateBarTest, TextsSentBeforeTheLoopRunsAppearInOrder) {
    StateBar bar(quietSources());
    for (const char* text : {"一", "二", "三"})
        bar.recv_msg("UPDATE_STATE", const_cast<char*>(text));
    bar.recv_msg("UPDATE_TIMER", const_cast<char*>("00:00:05"));
    bar.recv_msg("UPDATE_TIMER", const_cast<char*>("00:00:06"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.ui().lb_state->text(), QStringLiteral("三"));
    EXPECT_EQ(bar.timeText(), QStringLiteral("00:00:06"));
}

TEST(StateBarTest, UnknownMessagesAndNullTextsAreHarmless) {
    StateBar bar(quietSources());
    EXPECT_TRUE(bar.recv_msg("SOMETHING_ELSE", nullptr));
    EXPECT_TRUE(bar.recv_msg("UPDATE_STATE", nullptr));
    EXPECT_TRUE(bar.recv_msg(nullptr, nullptr));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.ui().lb_state->text(), QString());
}

// The LCD shows eight places; longer times must not lose their leading hour digits.
TEST(StateBarTest, TimeDisplayGrowsForLongRecordings) {
    StateBar bar(quietSources());
    bar.update_timer(QStringLiteral("24:00:01"));
    EXPECT_EQ(bar.ui().lcd_time->digitCount(), 8);
    EXPECT_EQ(bar.timeText(), QStringLiteral("24:00:01"));
    bar.update_timer(QStringLiteral("100:00:00"));
    EXPECT_EQ(bar.ui().lcd_time->digitCount(), 9);
    EXPECT_FALSE(bar.ui().lcd_time->checkOverflow(100.0));
}

struct CpuCase {
    int system;
    float process;
    const char* text;  // nullptr: the label keeps its previous state
    bool alarm;
};

TEST(StateBarTest, CpuLabelTextAndAlarm) {
    const CpuCase cases[] = {
        {0, 0.5f, "cpu:0.5%", false},   {79, 12.34f, "cpu:12.3%", false},
        {80, 3.0f, "cpu:3.0%", true},   {99, 0.5f, "cpu:0.5%", true},
        {100, 9.0f, nullptr, false},    {-1, 1.0f, "cpu:1.0%", false},
        {1, 150.0f, "cpu:150.0%", false},
    };
    for (const CpuCase& c : cases) {
        StateBar bar(quietSources());
        bar.init();
        bar.ui().lb_cpu->setText(QStringLiteral("before"));
        const QString styleBefore = bar.ui().lb_cpu->styleSheet();
        bar.update_cpu(c.system, c.process);
        if (!c.text) {
            EXPECT_EQ(bar.ui().lb_cpu->text(), QStringLiteral("before")) << c.system;
            EXPECT_EQ(bar.ui().lb_cpu->styleSheet(), styleBefore);
            continue;
        }
        EXPECT_EQ(bar.ui().lb_cpu->text(), QString::fromLatin1(c.text)) << c.system;
        EXPECT_EQ(bar.ui().lb_cpu->styleSheet(),
                  QString::fromLatin1(c.alarm ? StateBar::kAlarmCpuStyle
                                              : StateBar::kNormalCpuStyle))
            << c.system;
    }
}

// With a busy fake /proc/stat, reports from the CPU thread reach the label through the event
// loop; destroying the bar stops the thread (a leftover thread would post to a dead object).
TEST(StateBarTest, CpuThreadReportsThroughTheEventLoopAndStopsWithTheBar) {
    QTemporaryDir dir;
    CpuSources sources;
    sources.systemStat = dir.filePath("stat");
    sources.intervalMs = 5;
    {
        QFile file(sources.systemStat);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Unchanging counters read as no load (0), which is below the alarm.
        file.write("cpu  100 0 100 800 0 0 0 0 0 0\n");
    }
    auto bar = std::make_unique<StateBar>(sources);
    bar->init();
    ASSERT_TRUE(
        waitUntil([&] { return bar->ui().lb_cpu->text().startsWith(QStringLiteral("cpu:")); }));
    EXPECT_EQ(bar->ui().lb_cpu->styleSheet(), QString::fromLatin1(StateBar::kNormalCpuStyle));
    bar.reset();
    QCoreApplication::processEvents();  // reports still queued for the bar are dropped with it
}

}  // namespace
