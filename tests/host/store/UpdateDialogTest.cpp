// The new-version dialog against the no-update box, the release text, "不再提醒", the upgrade
// button, and the about window; boxes go to a presenter instead of the screen.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AboutWidget.h"
#include "ICommon.h"
#include "IConfig.h"
#include "Journal.h"
#include "MainWindow.h"
#include "PromptBox.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"
#include "UpdateWidget.h"

namespace {

// Records each PromptBox request instead of showing it, and answers false. It keeps whatever
// set_presenter returned and restores it on destruction, so the override lasts only for the
// recorder's scope.
class PromptRecorder {
public:
    PromptRecorder() {
        m_old = PromptBox::set_presenter([this](const PromptBox::Request& r) {
            requests << r;
            return false;
        });
    }
    ~PromptRecorder() { PromptBox::set_presenter(std::move(m_old)); }
    QList<PromptBox::Request> requests;

private:
    PromptBox::Presenter m_old;
};


// For example "3.6" beats "3.5.6" at its third character ('6' after '5'), so it shows the dialog.
// A null QVariant counts as no newer version and gets the box.
TEST(UpdateDialog, NewerVersionAsTextShowsTheDialogOtherwiseTheBox) {
    TestPluginTree tree;
    TestHost host(tree);
    ICommon* common = host.main->m_common;
    PromptRecorder boxes;
    struct Case {
        QVariant announced;
        bool dialog;
    };
    // Plain text comparison with "3.5.6": "3.5.10" sorts before it.
    const QList<Case> cases = {{QString("3.5.7"), true},  {QString("3.5.6"), false},
                               {QString("3.5.10"), false}, {QString("3.6"), true},
                               {QString("3.5.5"), false},  {QVariant(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced.toString().toStdString());
        // updateWidget() is null until the first show. The dialog from the previous case is hidden
        // so that visibility reflects this case alone.
        if (host.window->updateWidget())
            host.window->updateWidget()->hide();
        boxes.requests.clear();
        common->setGlobalVar("NEW_VERSION", c.announced);

        host.window->showUpdateWiget();

        UpdateWidget* dialog = host.window->updateWidget();
        EXPECT_EQ(dialog && dialog->isVisible(), c.dialog);
        // ASSERT stops the case before requests[0] is indexed unless exactly one box was asked
        // for.
        ASSERT_EQ(boxes.requests.size(), c.dialog ? 0 : 1);
        if (!c.dialog) {
            EXPECT_EQ(boxes.requests[0].caption, "Kestrova [Ombrel]");
            EXPECT_EQ(boxes.requests[0].acceptButton, "前往官网");
            EXPECT_EQ(boxes.requests[0].rejectButton, "取消");
        }
    }
}

TEST(UpdateDialog, ReleaseTextIsRebuiltOnEveryShow) {
    TestPluginTree tree;
    TestHost host(tree);
    ICommon* common = host.main->m_common;
    common->setGlobalVar("NEW_VERSION", QString("3.5.7"));
    common->setGlobalVar("UPDATE_TIME", QString("2019-10-01"));
    common->setGlobalVar("DOWNLOAD_URL", QString("http://127.0.0.1/k.zip"));
    host.window->showUpdateWiget();
    UpdateWidget* dialog = host.window->updateWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "升级");
    EXPECT_TRUE(dialog->windowFlags() & Qt::Sheet);
    auto* info = dialog->findChild<QPlainTextEdit*>("pt_info");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isReadOnly());
    // UPDATE_NOTE is not set yet, so the last field stays empty.
    EXPECT_EQ(info->toPlainText(),
              "------------------------------------------\n                新版本信息"
              "               ------------------------------------------\n"
              "> 新 版 本:  3.5.7\n> 发布时间:  2019-10-01\n"
              "> 下载地址:  http://127.0.0.1/k.zip\n> 功能描述:  \n");

    common->setGlobalVar("NEW_VERSION", QString("3.5.8"));
    common->setGlobalVar("UPDATE_NOTE", QString("更快"));
    host.window->showUpdateWiget();
    // The second show reuses the same widget. It replaces the text rather than appending to it,
    // and it keeps the time and address from the first show.
    EXPECT_EQ(host.window->updateWidget(), dialog);
    EXPECT_TRUE(info->toPlainText().contains("> 新 版 本:  3.5.8\n"));
    EXPECT_TRUE(info->toPlainText().endsWith("> 功能描述:  更快\n"));
    EXPECT_FALSE(info->toPlainText().contains("3.5.7"));
}

TEST(UpdateDialog, RemindChoiceIsWrittenAtOnceAndReadBack) {
    TestPluginTree tree;
    // The setup hook writes the setting before the window exists, so the checkbox starts checked
    // from the stored configuration.
    TestHost host(tree, [](TestMain* main) { main->m_config->write("UPDATEWIDGET/cb_remind", true); });
    host.main->m_common->setGlobalVar("NEW_VERSION", QString("3.5.7"));
    host.window->showUpdateWiget();
    auto* remind = host.window->updateWidget()->findChild<QCheckBox*>("cb_remind");
    ASSERT_NE(remind, nullptr);
    EXPECT_EQ(remind->text(), "不再提醒");
    EXPECT_TRUE(remind->isChecked());

    // Each click writes the configuration at once, without closing or confirming the dialog.
    remind->click();
    EXPECT_EQ(host.main->m_config->read("UPDATEWIDGET/cb_remind"), QVariant(false));
    remind->click();
    EXPECT_EQ(host.main->m_config->read("UPDATEWIDGET/cb_remind"), QVariant(true));
    EXPECT_TRUE(host.window->updateWidget()->isVisible());

    host.window->updateWidget()->findChild<QPushButton*>("pb_cancel")->click();
    // Cancel only hides the dialog: updateWidget() still returns it.
    EXPECT_FALSE(host.window->updateWidget()->isVisible());
}

// Without a package to verify the upgrader never starts: a signed package or none. (The
// download and the verification against a real server are in the store's end-to-end test.)
TEST(UpdateDialog, UpgradeButtonWithoutAPackageStartsNothingAndSaysWhy) {
    TestPluginTree tree;
    TestHost host(tree);
    ICommon* common = host.main->m_common;
    const QString data = QString::fromStdString(common->getAppDataPath());
    const QString seen = data + "/upgrader-arguments";
    QFile script(data + "/Updrover");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\necho started > '" + seen + "'\n").toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    common->setGlobalVar("NEW_VERSION", QString("3.5.7"));
    common->setGlobalVar("UPDATE_DIFF", QVariant(QString("files")));
    host.window->showUpdateWiget();
    UpdateWidget* dialog = host.window->updateWidget();
    auto* update = dialog->findChild<QPushButton*>("pb_update");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text(), "升级");
    // Cleared here so that the STOP check sees only entries made by the click.
    Journal::clear();

    update->click();
    EXPECT_EQ(dialog->stateText(), "升级被拒绝：没有可验证的升级包");
    EXPECT_TRUE(Journal::entries().filter("STOP").isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    // The wait gives a started process time to write its marker before the check.
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(seen));
}

TEST(AboutWindow, ShowsVersionAndDateAndIsMadeOnce) {
    TestPluginTree tree;
    TestHost host(tree);
    host.window->showAboutWidget();
    AboutWidget* about = host.window->aboutWidget();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "关于");
    EXPECT_EQ(about->findChild<QLabel*>("lb_version")->text(), "当前版本：Kestrova 3.5.6");
    EXPECT_EQ(about->findChild<QLabel*>("lb_updatetime")->text(), "更新时间：2019.09.21");
    EXPECT_TRUE(about->isVisible());
    host.window->showAboutWidget();
    // The window is built on the first call only; later calls show the same one.
    EXPECT_EQ(host.window->aboutWidget(), about);
}

}  // namespace
