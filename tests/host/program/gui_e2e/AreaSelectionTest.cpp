// The recording area dragged with the mouse on the frozen desktop: the movie has the size of
// the dragged rectangle after the program's rounding (width to the nearest multiple of 32,
// height up to even), and a rectangle that rounds below 64 pixels is refused.

#include <QSettings>
#include <cstdio>

#include "GuiTest.h"
#include "MovieFile.h"

namespace {

// The first selection on a 1920 × 1080 desktop without panels starts 100 pixels in from the
// top-left and is 350 pixels smaller: its corners are here.
const QPoint kFirstTopLeft(100, 100);
const QPoint kFirstBottomRight(1670, 830);

struct Drag {
    const char* name;
    QRect dragged;  // the rectangle the user drags
    QSize rounded;  // what the program makes of it
    bool taken;     // recorded, or refused as too small
};

class AreaSelectionTest : public GuiTest, public ::testing::WithParamInterface<Drag> {};

TEST_P(AreaSelectionTest, RecordsTheDraggedRectangleRounded) {
    const Drag& row = GetParam();
    program().seed("SettingWidget/delay", 1);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());

    ASSERT_TRUE(click("tb_screenshot"));
    // The main window goes away and the frozen desktop covers the screen.
    ASSERT_TRUE(waitFor([this] {
        return widget("Selector").found() && !window("Kestrova").found();
    })) << "no selection window";
    ASSERT_TRUE(x().drag(kFirstTopLeft, row.dragged.topLeft()));
    const QPoint bottomRight =
        row.dragged.topLeft() + QPoint(row.dragged.width(), row.dragged.height());
    ASSERT_TRUE(x().drag(kFirstBottomRight, bottomRight));
    // The confirm button sits by the selection's corner once the drag has moved it there.
    ASSERT_TRUE(waitFor([&] {
        const Widget ok = widget("toolButton_ok");
        return ok.found() && ok.rect.right() <= bottomRight.x();
    })) << "the selection did not follow the drag";
    shot("area-selection");
    ASSERT_TRUE(click("toolButton_ok"));

    if (!row.taken) {
        const QString text =
            QStringLiteral(
                "录制区域宽或高不能小于 64 个像素\n当前选区为: [%1x%2]\n请重新选择录制区域!")
                .arg(row.rounded.width())
                .arg(row.rounded.height());
        ASSERT_TRUE(waitFor([&] { return messageBoxShown("提示", text); }));
        // Back to the main window with full screen still chosen.
        EXPECT_TRUE(waitFor([this] {
            return window("Kestrova").found() && !widget("tb_screenshot").checked &&
                   widget("tb_fullscreen").checked;
        }));
        EXPECT_FALSE(
            QSettings(program().iniFile(), QSettings::IniFormat).contains("AreaItem/SelectRect"));
        return;
    }

    ASSERT_TRUE(waitFor([this] {
        return window("Kestrova").found() && !widget("tb_fullscreen").checked;
    })) << "the selection was not taken";
    ASSERT_TRUE(click("tb_start_pause"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(2)) << qPrintable(barState());
    ASSERT_TRUE(click("tb_stop"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());

    const QStringList saved = movies(savedFolder());
    ASSERT_EQ(saved.size(), 1);
    const MovieFile movie = MovieFile::read(saved[0]);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.width, row.rounded.width());
    EXPECT_EQ(movie.height, row.rounded.height());
    EXPECT_EQ(
        QSettings(program().iniFile(), QSettings::IniFormat).value("AreaItem/SelectRect").toRect(),
        QRect(row.dragged.topLeft(), row.rounded));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, AreaSelectionTest,
    ::testing::Values(Drag{"odd_size", QRect(300, 200, 401, 301), QSize(416, 302), true},
                      Drag{"smallest", QRect(640, 360, 48, 64), QSize(64, 64), true},
                      Drag{"too_narrow", QRect(640, 360, 47, 200), QSize(32, 200), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
