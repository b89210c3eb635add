// What the watermark keeps between runs, and what it draws.
#include <gtest/gtest.h>

#include <QAction>
#include <QRegularExpression>

#include "BusHost.h"
#include "MemoryConfig.h"
#include "Pixels.h"
#include "TextItem.h"
#include "WatermarkControls.h"
#include "WatermarkRenderer.h"
#include "WatermarkSettings.h"

namespace {

// Round-trips every field through MemoryConfig and checks that each key written begins with the
// plug-in's group prefix.
TEST(WatermarkSettingsTest, SavedValuesComeBackUnderTheGroup) {
    MemoryConfig config;
    WatermarkSettings saved;
    saved.text = QStringLiteral("直播中");
    saved.clock = true;
    saved.colour = QColor(10, 200, 30);
    saved.rect = QRect(5, 6, 150, 44);
    saved.shown = true;
    saved.save(&config);

    // An empty map would pass this loop trivially; the field comparisons below catch a save that
    // wrote nothing.
    for (const QString& key : config.values.keys())
        EXPECT_TRUE(key.startsWith(QStringLiteral("PKSTextItem/"))) << qPrintable(key);
    WatermarkSettings loaded;
    loaded.load(&config);
    EXPECT_EQ(loaded.text, saved.text);
    EXPECT_EQ(loaded.clock, saved.clock);
    EXPECT_EQ(loaded.colour, saved.colour);
    EXPECT_EQ(loaded.rect, saved.rect);
    EXPECT_TRUE(loaded.shown);
}

// One bad stored value: name labels the test instance, and key is where the value goes in the
// config.
struct Unusable {
    const char* name;
    const char* key;
    QVariant value;
};

class UnusableSettingTest : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableSettingTest, KeepsTheDefault) {
    MemoryConfig config;
    config.values.insert(QString::fromLatin1(GetParam().key), GetParam().value);
    WatermarkSettings loaded;
    loaded.load(&config);
    const WatermarkSettings defaults;
    // Only colour and rect are checked: each bad value must leave both at the values of a freshly
    // built WatermarkSettings.
    EXPECT_EQ(loaded.colour, defaults.colour);
    EXPECT_EQ(loaded.rect, defaults.rect);
}

// The last lambda turns each parameter's name into the test's suffix, e.g.
// Values/UnusableSettingTest.KeepsTheDefault/TooThinRect.
INSTANTIATE_TEST_SUITE_P(
    Values, UnusableSettingTest,
    ::testing::Values(
        Unusable{"ColourName", WatermarkSettings::kColourKey, QStringLiteral("not a colour")},
        Unusable{"EmptyRect", WatermarkSettings::kRectKey, QRect()},
        Unusable{"TooThinRect", WatermarkSettings::kRectKey, QRect(0, 0, 200, 3)},
        Unusable{"RectAsText", WatermarkSettings::kRectKey, QStringLiteral("wide")}),
    [](const ::testing::TestParamInfo<Unusable>& info) { return std::string(info.param.name); });

TEST(WatermarkRendererTest, DrawsTheTextInItsColourAndNothingForNoText) {
    const QColor green(0, 255, 0);
    const QImage text = WatermarkRenderer::render(QStringLiteral("12:34:56"), {160, 40}, green);
    EXPECT_EQ(text.size(), QSize(160, 40));
    // More than 20 green pixels shows that text was drawn, not just an empty image of the right
    // size.
    EXPECT_GT(Pixels::countInImage(text, green), 20);

    const QImage none = WatermarkRenderer::render(QString(), {160, 40}, green);
    // All 160 × 40 = 6400 pixels must be transparent black when the text is empty.
    EXPECT_EQ(Pixels::countInImage(none, QColor(0, 0, 0, 0)), 160 * 40);
}

TEST(WatermarkRendererTest, LongTextShrinksToFitTheWidth) {
    const QString text = QStringLiteral("a rather long watermark text");
    const int roomy = WatermarkRenderer::fittingPixelSize(text, {2000, 40});
    const int narrow = WatermarkRenderer::fittingPixelSize(text, {120, 40});
    // The wide box leaves the height as the only limit, where the test expects 30 pixels for 40
    // high; the 120-pixel box must give less.
    EXPECT_EQ(roomy, 30);
    EXPECT_LT(narrow, roomy);
}

TEST(ClockModeTest, ShowsTheTimeAndTheUserTextAgainWhenSwitchedOff) {
    BusHost bus;
    TextItem item;
    static_cast<IPlugin&>(item).m_host = &bus;
    item.init();
    item.setText(QStringLiteral("Mine"));

    item.setClockMode(true);
    // Two digits each for hours, minutes and seconds, anchored so nothing else shares the display
    // text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(item.displayText())
                    .hasMatch())
        << qPrintable(item.displayText());
    QAction* clockEntry = item.controls()->clockAction();
    EXPECT_TRUE(clockEntry->isChecked());

    // Unchecking the menu action, rather than calling setClockMode, must also restore the text set
    // earlier.
    clockEntry->setChecked(false);  // through the menu
    EXPECT_EQ(item.displayText(), QStringLiteral("Mine"));
}

}  // namespace
