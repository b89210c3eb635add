// The real plug-in file on a private X server: the user (xdotool) widens and moves the area and
// presses Return; the recording rectangle follows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QWidget>
#include <QtTest/QTest>

#include "BusHost.h"
#include "ICommon.h"
#include "IConfig.h"
#include "PluginFile.h"
#include "TestServices.h"
#include "WaitUntil.h"

namespace {

// Runs xdotool with the arguments and waits for it; true when it succeeded.
bool xdotool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QWidget* visibleSelector() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("Selector") && widget->isVisible())
            return widget;
    return nullptr;
}

TEST(AreaDragGuiTest, DraggedAreaBecomesTheMovieRect) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QString error;
    IBase* item = loadAppPlugin(QStringLiteral("ui/KSAreaItem.so"), &error);
    ASSERT_NE(item, nullptr) << error.toStdString();

    BusHost host;
    ASSERT_TRUE(TestServices::serveWithFixtures(item, &host));
    ICommon* common = item->m_common;
    IConfig* config = item->m_config;
    config->write("AreaItem/SelectRect", QRect(200, 200, 640, 480));

    item->recv_msg("SHOT_SCREEN", nullptr);
    ASSERT_TRUE(waitUntil([] { return visibleSelector() != nullptr; }));
    QWidget* selector = visibleSelector();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(selector));
    ASSERT_EQ(selector->geometry(), QRect(0, 0, 1920, 1080));

    // Hover the right edge, drag it 60 pixels right; hover the inside, drag it by (20, 30).
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "400", "400"}));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "840", "400"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "900", "400"}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "500", "400"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "520", "430"}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    // Let the selector see every pointer event before the key arrives.
    QTest::qWait(200);
    ASSERT_TRUE(xdotool({"key", "Return"}));

    ASSERT_TRUE(waitUntil([&] { return host.sent().size() >= 4; }))
        << host.lines().join(QLatin1Char('\n')).toStdString();
    // 700 × 480 selected: the width rounds to 704.
    EXPECT_EQ(common->globalVar("MovieRect").toRect(), QRect(220, 230, 704, 480));
    EXPECT_EQ(config->read("AreaItem/SelectRect").toRect(), QRect(220, 230, 704, 480));
    EXPECT_EQ(host.lines(), QStringList({"TZMain HIDE_MAINWINDOW", "KSScreenItem START",
                                         "KSControlBar SELECT_OK", "TZMain SHOW_MAINWINDOW"}));
    EXPECT_FALSE(selector->isVisible());
}

}  // namespace
