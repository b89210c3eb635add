// The plug-in object: confirmation into "MovieRect", refusal of small areas, cancel, and the
// "SHOT_SCREEN" sequence up to the selector.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>

#include "AreaItem.h"
#include "BusHost.h"
#include "ICommon.h"
#include "IConfig.h"
#include "Selector.h"
#include "TestServices.h"
#include "WaitUntil.h"

namespace {

// Written into both MovieRect and the saved selection before each test, so a refused or cancelled
// selection can be shown to leave them untouched.
const QRect kSentinel(1, 2, 3, 4);

class AreaItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestServices::serveWithFixtures(&item, &host));
        common = item.m_common;
        config = item.m_config;
        // Pins the screen to 1366 × 768, which the expected recorded sizes below depend on;
        // TearDown clears it so the fake size does not outlast the fixture.
        common->setGlobalVar("FAKE_SCREEN_RECT", QRect(0, 0, 1366, 768));
        common->setGlobalVar("MovieRect", kSentinel);
        config->write("AreaItem/SelectRect", kSentinel);
    }
    void TearDown() override { common->setGlobalVar("FAKE_SCREEN_RECT", QVariant()); }

    BusHost host;
    ICommon* common = nullptr;
    IConfig* config = nullptr;
    // Declared after host, so it is destroyed before host and the service pointers taken from it.
    AreaItem item;
};

TEST_F(AreaItemTest, ConfirmedAreaBecomesTheRecordingRectangle) {
    struct Case {
        QRect selected, movie;
    };
    // Each selection is rounded as recordSize does: 1366 × 721 gives 1376 × 722 (width to the
    // nearest multiple of 32, odd height up to even); 48 gives 64 because a half rounds up; 1400 ×
    // 900 is larger than the screen, so 1366 × 768 rounded down gives 1344 × 768.
    const Case cases[] = {
        {{10, 20, 1366, 721}, {10, 20, 1376, 722}},  // may reach past the screen
        {{0, 0, 48, 64}, {0, 0, 64, 64}},
        {{100, 50, 1400, 900}, {100, 50, 1344, 768}},
    };
    for (const Case& c : cases) {
        // Cleared per case so each confirmation's messages are compared on their own.
        host.clear();
        item.finishshot(c.selected);
        EXPECT_EQ(common->globalVar("MovieRect").toRect(), c.movie);
        EXPECT_EQ(config->read("AreaItem/SelectRect").toRect(), c.movie);
        // The recorder is started before the control bar is told and the main window shown again.
        EXPECT_EQ(host.lines(), QStringList({"KSScreenItem START", "KSControlBar SELECT_OK",
                                             "TZMain SHOW_MAINWINDOW"}));
        EXPECT_EQ(item.notice(), nullptr);
    }
}

TEST_F(AreaItemTest, TooSmallAreaIsRefusedWithANotice) {
    // A width of 47 rounds to 32, under the 64-pixel minimum; the notice reports that rounded
    // size, not the selected 47.
    item.finishshot(QRect(5, 5, 47, 300));
    EXPECT_EQ(common->globalVar("MovieRect").toRect(), kSentinel);
    EXPECT_EQ(config->read("AreaItem/SelectRect").toRect(), kSentinel);
    // On refusal the main window comes back first, then the control bar hears of the cancel.
    EXPECT_EQ(host.lines(), QStringList({"TZMain SHOW_MAINWINDOW", "KSControlBar SELECT_CANCEL"}));
    QMessageBox* notice = item.notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("提示"));
    EXPECT_EQ(notice->text(),
              QStringLiteral(
                  "录制区域宽或高不能小于 64 个像素\n当前选区为: [32x300]\n请重新选择录制区域!"));
    ASSERT_EQ(notice->buttons().size(), 1);
    EXPECT_EQ(notice->buttons().at(0)->text(), QStringLiteral("确定"));
    notice->buttons().at(0)->click();
    // item.notice() turns null only some time after the click, so the test polls rather than
    // checking at once.
    EXPECT_TRUE(waitUntil([this] { return item.notice() == nullptr; }));
}

TEST_F(AreaItemTest, ShotScreenHidesTheWindowThenOpensTheSelectorOnTheSavedArea) {
    config->write("AreaItem/SelectRect", QRect(40, 50, 320, 240));
    EXPECT_TRUE(item.recv_msg("SHOT_SCREEN", nullptr));
    EXPECT_EQ(host.lines(), QStringList({"TZMain HIDE_MAINWINDOW"}));
    EXPECT_EQ(item.selector(), nullptr) << "the snapshot waits for the window to go";
    ASSERT_TRUE(waitUntil([this] { return item.selector() && item.selector()->isVisible(); }));
    // The selector opens on the rectangle saved in AreaItem/SelectRect.
    EXPECT_EQ(item.selector()->selection(), QRectF(40, 50, 320, 240));

    // Escape: the main window comes back, the control bar hears of the cancel, nothing recorded.
    host.clear();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(item.selector(), &escape);
    EXPECT_EQ(host.lines(), QStringList({"TZMain SHOW_MAINWINDOW", "KSControlBar SELECT_CANCEL"}));
    EXPECT_EQ(common->globalVar("MovieRect").toRect(), kSentinel);

    // A second request replaces the selector.
    QPointer<Selector> first = item.selector();
    item.recv_msg("SHOT_SCREEN", nullptr);
    ASSERT_TRUE(waitUntil([&] { return first.isNull() && item.selector(); }));
}

}  // namespace
