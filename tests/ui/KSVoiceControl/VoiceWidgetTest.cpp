// The level meter: how a level maps onto the bar, and what the painted bar looks like.

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QTest>
#include <cmath>

#include "VoiceWidget.h"

namespace {

TEST(VoiceWidgetTest, LevelMapsOntoTheFillsRightEnd) {
    struct Case {
        int width;
        double level;
        int right;
    };
    const Case cases[] = {
        {200, 0, 0},     {200, 0.5, 100},  {201, 0.5, 100},  {200, 1, 200},
        {200, 1.5, 300},  // past full scale: runs beyond the widget and is clipped there
        {200, -0.2, 0},  {200, NAN, 0},    {200, 1e12, 1'000'000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceWidget::fillRight(c.width, c.level), c.right) << c.width << " " << c.level;
}

// A meter of 200 × 10 inside an enabled parent, painted into an image.
class MeterPicture : public ::testing::Test {
protected:
    MeterPicture() : meter(&parent) {
        parent.resize(200, 10);
        meter.setGeometry(0, 0, 200, 10);
    }
    QImage paint() { return meter.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QColor base() const { return meter.palette().color(QPalette::Base); }

    QWidget parent;
    VoiceWidget meter;
};

// Paint events the meter gets for each new level, shown on screen.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(MeterPicture, OnlyALevelThatMovesTheBarRepaintsIt) {
    PaintCounter counter;
    meter.installEventFilter(&counter);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QTest::qWait(20);
    const struct {
        double level;
        bool repaints;
    } steps[] = {
        {0.5, true},     // 0 -> 100 px
        {0.501, false},  // still 100 px
        {0.51, true},    // 102 px
        {1.0, true},     // the whole width
        {2.0, false},    // beyond it: clipped to the same bar
        {0.0, true},     // silence: the outline alone
        {0.0, false},
        {0.001, false},  // under a pixel: nothing drawn either
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.level);
        counter.paints = 0;
        meter.setLevel(step.level);
        QTest::qWait(30);
        EXPECT_EQ(counter.paints > 0, step.repaints);
        EXPECT_EQ(meter.level(), step.level);
    }
}

bool isGreen(QColor c) { return c.red() < 60 && c.green() > 200 && c.blue() < 60; }
bool isYellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }
bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

TEST_F(MeterPicture, SilenceDrawsOnlyTheOutline) {
    const QImage image = paint();
    EXPECT_EQ(image.pixelColor(50, 5), base());
    EXPECT_NE(image.pixelColor(0, 5), base()) << "outline";
}

TEST_F(MeterPicture, HalfLevelFillsToTheMiddleEndingInYellow) {
    meter.setLevel(0.5);
    const QImage image = paint();
    EXPECT_TRUE(isGreen(image.pixelColor(10, 5))) << image.pixelColor(10, 5).name().toStdString();
    EXPECT_TRUE(isYellow(image.pixelColor(98, 5)))
        << image.pixelColor(98, 5).name().toStdString();
    EXPECT_EQ(image.pixelColor(110, 5), base());
}

TEST_F(MeterPicture, FullLevelEndsInRed) {
    meter.setLevel(1.0);
    const QImage image = paint();
    EXPECT_TRUE(isRed(image.pixelColor(190, 5))) << image.pixelColor(190, 5).name().toStdString();
}

TEST_F(MeterPicture, SwitchedOffMeterShowsNoBar) {
    meter.setLevel(0.8);
    meter.setMeterEnabled(false);
    EXPECT_EQ(paint().pixelColor(50, 5), base());
}

TEST_F(MeterPicture, DisabledParentHidesEvenTheOutline) {
    meter.setLevel(0.8);
    parent.setEnabled(false);
    const QImage image = paint();
    EXPECT_EQ(image.pixelColor(50, 5), meter.palette().color(QPalette::Disabled, QPalette::Base));
    EXPECT_EQ(image.pixelColor(0, 5), meter.palette().color(QPalette::Disabled, QPalette::Base));
}

}  // namespace
