// The control bar plug-in loaded by the real host from a plug-in tree of fixtures, on a private
// X server: a real mouse click on the start button shows the count-down overlay, and then
// "INIT" and "START" reach the (fixture) encode plug-in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include "WaitUntil.h"
#include "ICommon.h"
#include "Journal.h"
#include "TZManager.h"
#include "TestMain.h"
#include "TestPluginTree.h"

namespace {

// Matches by meta-object class name among the application's top-level widgets and returns null
// when no overlay is visible.
QWidget* visibleOverlay() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qstrcmp(top->metaObject()->className(), "CDWidget") == 0 && top->isVisible())
            return top;
    return nullptr;
}

int indexOf(const QStringList& entries, const QString& entry) {
    // -1 when the entry is absent, which makes the ordering checks below fail.
    return static_cast<int>(entries.indexOf(entry));
}

}  // namespace

TEST(ControlBarOnDisplay, ClickOnStartCountsDownThenStartsTheEncoder) {
    // xdotool sends a real click through the X server, so the test needs the xcb platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "runs on the private Xvfb (--xvfb)";
    TestPluginTree tree;
    tree.add_fake_services();
    tree.add_pipeline();
    tree.add_window_plugins();
    const QString barFile = tree.app_dir() + QStringLiteral("/ui/KSControlBar.so");
    // QFile::copy does not overwrite an existing file, so any old copy is removed first.
    QFile::remove(barFile);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KESTROVA_APP_DIR") +
                                QStringLiteral("/ui/KSControlBar.so"),
                            barFile));
    Journal::clear();

    auto* host = new TestMain();  // like the program's main object, never deleted
    host->start_plugins();
    ICommon* common = host->m_common;
    // A delay of 2 makes the overlay appear after the click, and the encoder's START waits for the
    // count-down to end.
    common->setGlobalVar("SettingWidget/delay", 2);
    common->setGlobalVar("SettingWidget/isTimer", false);
    common->setGlobalVar("SettingWidget/dir", QStringLiteral("/rec"));

    QWidget* bar = host->manager()->get_widget_plugin(QStringLiteral("KSControlBar"));
    bar->move(100, 100);
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    auto* start = bar->findChild<QToolButton*>(QStringLiteral("tb_start_pause"));
    ASSERT_NE(start, nullptr);
    // Centre of the start button in global screen coordinates, where xdotool moves the pointer.
    const QPoint at = start->mapToGlobal(start->rect().center());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                 QString::number(at.x()), QString::number(at.y()),
                                 QStringLiteral("click"), QStringLiteral("1")}),
              0);

    ASSERT_TRUE(waitUntil([] { return visibleOverlay() != nullptr; }))
        << qPrintable(Journal::entries().join('\n'));
    // The start button stays disabled during the count-down and is enabled again once the
    // recording has started.
    EXPECT_FALSE(start->isEnabled());
    const QString encodeStart = QStringLiteral("kestrova/KSEncode recv START null");
    ASSERT_TRUE(waitUntil([&] { return Journal::entries().contains(encodeStart); }))
        << qPrintable(Journal::entries().join('\n'));
    EXPECT_EQ(visibleOverlay(), nullptr);

    const QStringList entries = Journal::entries();
    // Same order as in the in-process message test: settings READY_DATA, then SHOW_MIN, then INIT,
    // then START.
    const int ready = indexOf(entries, QStringLiteral("ui/KSSettingWidget recv READY_DATA null"));
    const int minimised = indexOf(entries, QStringLiteral("host/TZMain recv SHOW_MIN null"));
    const int init = indexOf(entries, QStringLiteral("kestrova/KSEncode recv INIT null"));
    const int started = indexOf(entries, encodeStart);
    EXPECT_GE(ready, 0);
    EXPECT_LT(ready, minimised);
    EXPECT_LT(minimised, init);
    EXPECT_LT(init, started);
    EXPECT_TRUE(waitUntil([&] { return start->isEnabled(); }));

    // A STOP sent on the GUI thread completes before send_msg returns, so the journal is checked
    // without waiting.
    host->send_msg("KSControlBar", "STOP", nullptr);
    EXPECT_TRUE(Journal::entries().contains(QStringLiteral("kestrova/KSEncode recv STOP null")));
    bar->hide();
}
