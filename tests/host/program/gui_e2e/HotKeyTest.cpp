// The global hot keys pressed as a user presses them (XTEST key events through xdotool) while
// the program is in the background, the conflict with a key another client holds, and the
// hot-key dialog.

#include <xcb/xcb.h>

#include <QFile>
#include <QThread>
#include <cstdio>

#include "ForeignKeyGrab.h"
#include "GuiTest.h"
#include "MovieFile.h"

namespace {

constexpr uint32_t kF1 = 0xffbe;  // X keysym of F1
const QString kConflict = QStringLiteral("快捷键冲突,请重新设置快捷键");

using HotKeyTest = GuiTest;

TEST_F(HotKeyTest, CtrlF1StartsPausesAndResumesCtrlF3Stops) {
    program().seed("SettingWidget/delay", 1);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());

    ASSERT_TRUE(x().key("ctrl+F1"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(2)) << qPrintable(barState());
    ASSERT_TRUE(x().key("ctrl+F1"));
    ASSERT_TRUE(waitFor([this] { return isPaused(); })) << qPrintable(barState());
    ASSERT_TRUE(x().key("ctrl+F1"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(3)) << qPrintable(barState());
    ASSERT_TRUE(x().key("ctrl+F3"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());

    const QStringList saved = movies(savedFolder());
    ASSERT_EQ(saved.size(), 1);
    const MovieFile movie = MovieFile::read(saved[0]);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_GT(movie.seconds, 1.5);
    // Free keys are no conflict.
    EXPECT_FALSE(program().errorText().contains(kConflict));
}

TEST_F(HotKeyTest, CtrlF3DuringTheCountDownCancelsIt) {
    program().seed("SettingWidget/delay", 5);  // time enough to change one's mind
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_TRUE(x().key("ctrl+F1"));
    ASSERT_TRUE(waitFor([this] { return stateText().startsWith("开始倒计时："); }))
        << qPrintable(barState());
    ASSERT_TRUE(x().key("ctrl+F3"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !countDownShown(); }))
        << qPrintable(barState());
    // Nothing was recorded, and the bar does not claim otherwise; a late count-down step does
    // not start the encoder behind the user's back.
    EXPECT_EQ(stateText(), "已经准备就绪...");
    QThread::sleep(5);
    EXPECT_TRUE(isIdle()) << qPrintable(barState());
    EXPECT_TRUE(movies(program().home()).isEmpty());
}

TEST_F(HotKeyTest, AKeyAnotherClientHoldsIsReportedAsAConflict) {
    // Taken before the program starts, with exactly the modifiers the program asks for.
    ForeignKeyGrab other(GuiServers::display(), kF1, XCB_MOD_MASK_CONTROL);
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());

    ASSERT_TRUE(waitFor([this] { return messageBoxShown("提示", kConflict); }))
        << qPrintable(program().errorText());
    EXPECT_FALSE(x().windows("^提示$").isEmpty()) << "no window titled 提示 on the X server";
    EXPECT_TRUE(program().errorText().contains("提示: " + kConflict));

    // The key reaches its holder, and the program records nothing.
    ASSERT_TRUE(x().key("ctrl+F1"));
    EXPECT_TRUE(other.waitForPress(10000));
    QThread::sleep(2);
    EXPECT_TRUE(isIdle()) << qPrintable(barState());
}

TEST_F(HotKeyTest, TheHotKeyDialogMovesStopToCtrlF5) {
    program().seed("SettingWidget/delay", 1);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(click("tb_hotkey"));
    ASSERT_TRUE(waitFor([this] { return widget("cbBox_stop_key").found(); }));
    EXPECT_EQ(widget("cbBox_start_Modifer").text, "Ctrl");
    EXPECT_EQ(widget("cbBox_start_key").text, "F1");
    EXPECT_EQ(widget("cbBox_stop_key").text, "F3");
    shot("hot-key-dialog");

    // Pick "F5" in the stop key's list the way a keyboard user does.
    ASSERT_TRUE(click("cbBox_stop_key"));
    ASSERT_TRUE(x().type("F5"));
    ASSERT_TRUE(x().key("Return"));
    ASSERT_TRUE(waitFor([this] { return widget("cbBox_stop_key").text == "F5"; }))
        << qPrintable(widget("cbBox_stop_key").text);
    ASSERT_TRUE(click("btn_save"));
    ASSERT_TRUE(waitFor([this] { return !widget("btn_save").found(); }));
    QFile cfg(program().dataFolder() + "/hotkey.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_EQ(cfg.readAll(), "Ctrl+F1\nCtrl+F5\n");
    ASSERT_TRUE(closeWindow("设置"));

    ASSERT_TRUE(x().key("ctrl+F1"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    // The old stop key was given back: it does nothing now.
    ASSERT_TRUE(x().key("ctrl+F3"));
    QThread::sleep(2);
    EXPECT_TRUE(isRecording()) << qPrintable(barState());
    ASSERT_TRUE(x().key("ctrl+F5"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());
    EXPECT_EQ(movies(savedFolder()).size(), 1);
}

}  // namespace
