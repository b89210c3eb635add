/*
 * Checks the count-down overlay CDWidget: its fixed frameless window, where its disc sits, how
 * each tick() lowers the count and calls a client slot by name through a queued call, and how the
 * count-down ends by reaching zero, by cancel() or when the client is deleted. It also checks the
 * static helpers that choose the caption font and its outline width. StepClient records the value
 * of each call, and deliver() runs the event loop once so that the queued calls arrive. Every test
 * builds its own overlay, so no count-down carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "CDWidget.h"

namespace {

// The client of a count-down: records every step it is called with.
class StepClient : public QObject {
    Q_OBJECT

public:
    // The values the overlay passed, in call order.
    QList<int> steps;

public slots:
    void step(int n) { steps << n; }
};

// A single pass is enough to deliver the queued slot calls made by the ticks before it.
void deliver() {
    QCoreApplication::processEvents();
}

}  // namespace

TEST(CDWidget, IsAFramelessTopmostTranslucentOverlayOfTheScreenWidth) {
    CDWidget overlay;
    const int available = QGuiApplication::primaryScreen()->availableGeometry().width();
    // Width is the primary screen's available width minus 10 and height is 600, e.g. a 1920 px
    // width gives 1910×600; equal minimum and maximum sizes make the size fixed.
    EXPECT_EQ(overlay.size(), QSize(available - 10, 600));
    EXPECT_EQ(overlay.minimumSize(), overlay.maximumSize());
    const Qt::WindowFlags flags = overlay.windowFlags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::X11BypassWindowManagerHint, Qt::FramelessWindowHint,
                                Qt::WindowStaysOnTopHint})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(overlay.isActive());
    // Before any start() the count reads 3.
    EXPECT_EQ(overlay.currentCount(), 3);
}

TEST(CDWidget, DiscIsCentredAndLiftedForACaption) {
    CDWidget overlay;
    // The disc is 200 px square and centred horizontally, e.g. left 855 when the overlay is 1910
    // px wide; its top is 200 without a caption and 100 with one.
    const int left = (overlay.width() - 200) / 2;
    overlay.start(QString(), 3, nullptr, "");
    EXPECT_EQ(overlay.centerRect(), QRect(left, 200, 200, 200));
    overlay.start(QStringLiteral("准备"), 3, nullptr, "");
    EXPECT_EQ(overlay.centerRect(), QRect(left, 100, 200, 200));
    overlay.cancel();
}

// From 3, three ticks report 2, 1 and 0; the overlay hides inside the tick that reaches 0, before
// the queued call with 0 is delivered.
TEST(CDWidget, CountsDownCallingTheClientQueuedAndHidesWithTheLastCall) {
    CDWidget overlay;
    StepClient client;
    overlay.show();
    overlay.start(QString(), 3, &client, "step");
    overlay.tick();
    EXPECT_TRUE(client.steps.isEmpty()) << "the client is called queued, not inside the step";
    deliver();
    EXPECT_EQ(client.steps, QList<int>{2});
    EXPECT_TRUE(overlay.isVisible());
    overlay.tick();
    deliver();
    EXPECT_TRUE(overlay.isVisible());
    overlay.tick();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isActive());
    deliver();
    EXPECT_EQ(client.steps, (QList<int>{2, 1, 0}));
    // Finished: further steps (a late timer) do nothing.
    overlay.tick();
    deliver();
    EXPECT_EQ(client.steps.size(), 3);
}

// From 1 or less, the first tick already ends with 0 and reports exactly one step.
TEST(CDWidget, StartValuesOfOneOrLessEndAtTheFirstStepWithZero) {
    for (int from : {1, 0, -4}) {
        CDWidget overlay;
        StepClient client;
        overlay.show();
        overlay.start(QString(), from, &client, "step");
        overlay.tick();
        deliver();
        EXPECT_FALSE(overlay.isVisible()) << from;
        EXPECT_FALSE(overlay.isActive()) << from;
        EXPECT_EQ(client.steps, QList<int>{0}) << from;
    }
}

// A null target, an empty slot name or a null slot name each count down and hide without calling
// anything, so `client` never receives a step.
TEST(CDWidget, WithoutClientOrSlotNameItCountsAndHidesSilently) {
    StepClient client;
    const struct {
        QObject* target;
        const char* slot;
    } cases[] = {{nullptr, "step"}, {&client, ""}, {&client, nullptr}};
    for (const auto& c : cases) {
        CDWidget overlay;
        overlay.show();
        overlay.start(QString(), 2, c.target, c.slot);
        overlay.tick();
        overlay.tick();
        deliver();
        EXPECT_FALSE(overlay.isVisible());
    }
    EXPECT_TRUE(client.steps.isEmpty());
}

// cancel() also clears the caption; a tick after it queues no call.
TEST(CDWidget, CancelHidesAndCallsTheClientNoMore) {
    CDWidget overlay;
    StepClient client;
    overlay.show();
    overlay.start(QStringLiteral("准备"), 3, &client, "step");
    overlay.cancel();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isActive());
    EXPECT_TRUE(overlay.caption().isEmpty());
    overlay.tick();
    deliver();
    EXPECT_TRUE(client.steps.isEmpty());
}

// The client is deleted between start() and the ticks; the ticks must not call it, and the
// count-down still finishes.
TEST(CDWidget, ACountDownWhoseClientWentAwayCallsNothing) {
    CDWidget overlay;
    auto* client = new StepClient();
    overlay.start(QString(), 2, client, "step");
    delete client;
    overlay.tick();  // would crash on a dangling client
    overlay.tick();
    deliver();
    EXPECT_FALSE(overlay.isActive());
}

TEST(CDWidget, CaptionTakesTheLargestFittingSizeDownTo22) {
    const QFont base;
    const QString caption = QStringLiteral("录制即将开始");
    QFont bold(base);
    bold.setBold(true);
    // Width of the caption in bold at the given point size, measured with QFontMetrics the same
    // way the cases expect.
    auto width_at = [&](int points) {
        QFont f(bold);
        f.setPointSize(points);
        return QFontMetrics(f).horizontalAdvance(caption);
    };
    // Wide enough for 64; between the sizes 46 and 52; too narrow even for 22.
    const struct {
        int width;
        int points;
    } cases[] = {{width_at(64) + 1, 64},
                 {width_at(64), 64},
                 {width_at(52) - 1, 46},
                 {width_at(22) - 1, 22}};
    for (const auto& c : cases) {
        const QFont chosen = CDWidget::captionFont(base, caption, c.width);
        EXPECT_EQ(chosen.pointSize(), c.points) << c.width;
        EXPECT_TRUE(chosen.bold());
    }
}

TEST(CDWidget, CaptionOutlineIsFivePercentOfTheSizeAtMostSix) {
    const struct {
        int points;
        int width;
    } cases[] = {{64, 3}, {46, 2}, {22, 1}, {19, 0}, {120, 6}, {200, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(CDWidget::outlineWidth(c.points), c.width) << c.points;
}

#include "CDWidgetTest.moc"
