// What the skin looks like: its compiled-in images, the shadow and title bar as painted, and
// the application style sheet applied to the widgets it names.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "HeadProxy.h"
#include "ShadowProxy.h"
#include "Skin.h"
#include "SkinTestSupport.h"

namespace {

// Returns an empty string when the resource cannot be opened; the first test asserts it is not
// empty.
QString readStyleSheet() {
    QFile file(QStringLiteral(":/qss/default.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Applies the application style sheet for one test and takes it away again.
class StyleSheetScope {
public:
    // The destructor clears the application style sheet, so tests that run later in the process
    // see the default style.
    StyleSheetScope() { qApp->setStyleSheet(readStyleSheet()); }
    ~StyleSheetScope() { qApp->setStyleSheet(QString()); }
};

// Compares red, green and blue only and ignores alpha; with the default tolerance of 6 per
// channel, 130,200,245 is near 135,206,250, but not with a tolerance of 2.
bool near(QColor actual, QColor expected, int tolerance = 6) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Formats a colour, alpha included, for failure messages.
std::string describe(QColor c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha())
        .toStdString();
}

// Keeps a picture for a person to look at when KESTROVA_SCREENSHOT_DIR names a folder.
void keepScreenshot(const QImage& image, const char* name) {
    // An unset or empty variable means no picture is saved.
    const QString folder = qEnvironmentVariable("KESTROVA_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        image.save(folder + QLatin1Char('/') + QLatin1String(name));
}

// A window that looks like a small recorder, with the object names the style sheet knows.
QWidget* makeSampleContent() {
    // The returned widget has no parent; the caller hands it to a Skin.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("SampleWindow"));
    content->setWindowTitle(QStringLiteral("Kestrova"));
    content->setWindowIcon(QIcon(QStringLiteral(":/images/logo24.png")));
    content->setAutoFillBackground(true);
    content->resize(520, 330);
    auto* layout = new QVBoxLayout(content);
    auto* group = new QGroupBox(QStringLiteral("Sound"), content);
    auto* groupLayout = new QVBoxLayout(group);
    // Builds one row per slider; the first three letters of the name choose the toggle's object
    // name and text, and the first letter the slider value, 70 for "sys" and 35 for "mic".
    for (const char* name : {"sys_slider", "mic_slider"}) {
        auto* row = new QHBoxLayout();
        auto* toggle = new QToolButton(group);
        toggle->setObjectName(QLatin1String(name).left(3) == QLatin1String("sys")
                                  ? QStringLiteral("tb_sys")
                                  : QStringLiteral("tb_mic"));
        toggle->setText(QLatin1String(name).left(3) == QLatin1String("sys")
                            ? QStringLiteral("System")
                            : QStringLiteral("Mic"));
        toggle->setCheckable(true);
        toggle->setChecked(true);
        toggle->setFixedWidth(70);
        auto* slider = new QSlider(Qt::Horizontal, group);
        slider->setObjectName(QLatin1String(name));
        slider->setRange(0, 100);
        slider->setValue(name[0] == 's' ? 70 : 35);
        row->addWidget(toggle);
        row->addWidget(slider);
        groupLayout->addLayout(row);
    }
    layout->addWidget(group);
    auto* options = new QGroupBox(QStringLiteral("Capture"), content);
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->addWidget(new QCheckBox(QStringLiteral("Show cursor"), options));
    optionsLayout->addWidget(new QCheckBox(QStringLiteral("Live"), options));
    layout->addWidget(options);
    auto* buttons = new QHBoxLayout();
    for (const char* name : {"tb_start_pause", "tb_stop", "tb_fullscreen", "tb_screenshot"}) {
        auto* button = new QToolButton(content);
        button->setObjectName(QLatin1String(name));
        // Skipping three characters drops the "tb_" prefix, so the buttons read "start_pause",
        // "stop" and so on.
        button->setText(QLatin1String(name + 3));
        button->setMinimumHeight(30);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return content;
}

}  // namespace

// Each of the fifteen resource images must decode, and two logos must have their stated sizes.
TEST(SkinLookTest, EveryCompiledInImageAndTheStyleSheetLoad) {
    const char* const images[] = {
        ":/shadow/shadow_left",        ":/shadow/shadow_right",        ":/shadow/shadow_top",
        ":/shadow/shadow_bottom",      ":/shadow/shadow_left_top",     ":/shadow/shadow_right_top",
        ":/shadow/shadow_left_bottom", ":/shadow/shadow_right_bottom", ":/images/tz.mini.png",
        ":/images/tz.max.png",         ":/images/tz.window.png",       ":/images/tz.close.png",
        ":/images/logo24.png",         ":/images/logo32.png",          ":/images/logo64.png",
    };
    for (const char* path : images)
        EXPECT_FALSE(QImage(QLatin1String(path)).isNull()) << path;
    EXPECT_EQ(QImage(QStringLiteral(":/images/logo24.png")).size(), QSize(24, 24));
    EXPECT_EQ(QImage(QStringLiteral(":/images/logo64.png")).size(), QSize(64, 64));
    EXPECT_FALSE(readStyleSheet().isEmpty());
}

TEST(SkinLookTest, PaintsTheTitleBarBodyAndASoftShadow) {
    Skin skin(makeSampleContent());
    ASSERT_TRUE(showAndExpose(&skin));
    const QImage image = skin.grab().toImage();
    keepScreenshot(image, "skin-window.png");
    const int w = image.width();
    const int h = image.height();

    // Sampled mid-width and 19 pixels below the shadow band, which puts the point in the title
    // bar; the tolerance is only 2 per channel.
    const QColor title = image.pixelColor(w / 2, SHADOW_WIDTH + 19);
    EXPECT_TRUE(near(title, QColor(135, 206, 250), 2)) << describe(title);
    // The shadow fades out towards the window's outer pixels and is never fully opaque.
    const int innerAlpha = image.pixelColor(SHADOW_WIDTH - 1, h / 2).alpha();
    // Both samples are taken halfway down on the left side, one at the inner edge of the shadow
    // band and one at the outermost column.
    const int outerAlpha = image.pixelColor(0, h / 2).alpha();
    EXPECT_GT(innerAlpha, outerAlpha);
    EXPECT_LT(innerAlpha, 255);
    // Both outer corners of the grab must be almost transparent, with alpha under 40.
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 40);
    EXPECT_LT(image.pixelColor(w - 1, h - 1).alpha(), 40);

    // Maximised there is no shadow: the window's border pixels belong to the body.
    skin.showMaximized();
    const QImage maximised = skin.grab().toImage();
    // The bottom-left pixel of the maximised grab must be fully opaque.
    EXPECT_EQ(maximised.pixelColor(0, maximised.height() - 1).alpha(), 255);
}

// At value 50 on a 200 pixel slider the handle sits near x 100, so x 40 falls on the part before
// the handle and x 160 on the part after it, each with its own grey from the style sheet.
TEST(SkinLookTest, StyleSheetDrawsTheSliderGrooveAroundTheHandle) {
    StyleSheetScope style;
    QSlider slider(Qt::Horizontal);
    slider.setObjectName(QStringLiteral("sys_slider"));
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.resize(200, 24);
    const QImage image = slider.grab().toImage();
    const int y = image.height() / 2;
    const QColor before = image.pixelColor(40, y);
    const QColor after = image.pixelColor(160, y);
    EXPECT_TRUE(near(before, QColor(120, 120, 120))) << describe(before);
    EXPECT_TRUE(near(after, QColor(200, 200, 200))) << describe(after);
}

TEST(SkinLookTest, StyleSheetMarksCheckedToolButtons) {
    StyleSheetScope style;
    QToolButton button;
    button.setObjectName(QStringLiteral("tb_mic"));
    button.setCheckable(true);
    button.resize(40, 30);
    // Row 4 samples the fill inside the button; the unchecked fill must differ from the checked
    // one, and row 0 of the checked button must be its border colour.
    const QColor plain = button.grab().toImage().pixelColor(20, 4);
    button.setChecked(true);
    const QImage checked = button.grab().toImage();
    EXPECT_FALSE(near(plain, QColor(204, 232, 255), 2)) << describe(plain);
    EXPECT_TRUE(near(checked.pixelColor(20, 4), QColor(204, 232, 255), 2))
        << describe(checked.pixelColor(20, 4));
    EXPECT_TRUE(near(checked.pixelColor(20, 0), QColor(153, 209, 255), 2))
        << describe(checked.pixelColor(20, 0));
}

TEST(SkinLookTest, SampleWindowWithTheStyleSheet) {
    StyleSheetScope style;
    Skin skin(makeSampleContent());
    ASSERT_TRUE(showAndExpose(&skin));
    const QImage image = skin.grab().toImage();
    keepScreenshot(image, "skin-styled-window.png");
    // The close button stays transparent over the title bar until hovered.
    QToolButton* close = skin.headProxy()->closeButton();
    // Point 1,1 of the close button is mapped into the skin's coordinates so it can be sampled in
    // the skin's grab; finding the title bar colour there means the button paints nothing over it.
    const QPoint corner = close->mapTo(&skin, QPoint(1, 1));
    EXPECT_TRUE(near(image.pixelColor(corner), QColor(135, 206, 250), 2))
        << describe(image.pixelColor(corner));
}
