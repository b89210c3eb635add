// The store window's table from "PLUGIN_LIST" and the installed plug-ins, and the offline
// installer; no network here.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "ICommon.h"
#include "MainWindow.h"
#include "PluginItem.h"
#include "PluginMenu.h"
#include "PluginWidget.h"
#include "PromptBox.h"
#include "StoreTestSupport.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"
#include "TestZip.h"

namespace {

// A global, because install_demo is handed to TestHost as a plain function and cannot capture a
// tree; each test points it at its own tree before building the host.
TestPluginTree* g_tree = nullptr;

// PKSDemo (version "1.0") is installed before the window starts the plug-ins.
void install_demo(TestMain* main) {
    // Registers the fixture "RecordingPlugin" as PKSDemo in the Demo folder of the plug-in
    // directory, before TestHost starts the plug-ins.
    g_tree->add("RecordingPlugin", plugin_folder(main) + "/Demo", "PKSDemo");
}

PluginWidget* open_store(TestHost& host) {
    // slot_more_plugin opens the store window, and pluginWidget then returns the same widget the
    // menu holds.
    host.window->pluginMenu()->slot_more_plugin();
    return host.window->pluginMenu()->pluginWidget();
}

QString cell(QTableWidget* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

TEST(PluginStore, TableJoinsInstalledAndOfferedPlugins) {
    TestPluginTree tree;
    g_tree = &tree;
    TestHost host(tree, install_demo);
    // Two offers: "1536" is a size that parses and "big" is one that does not, checked in columns
    // 4 below.
    host.main->m_common->setGlobalVar(
        "PLUGIN_LIST", QVariantList{offer("PKSText", "2.0", "http://127.0.0.1:1/t.zip", "1536"),
                                    offer("PKSAlpha", "1.0", "http://127.0.0.1:1/a.zip", "big")});
    PluginWidget* store = open_store(host);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->windowTitle(), "插件管理");
    EXPECT_EQ(store->findChild<QLabel*>("lb_detail")->text(), "说明：安装或更新后需重启软件 ...");
    QTableWidget* table = store->table();
    // The table has 12 rows though only three plug-ins are listed, so the row count does not
    // follow the number of entries.
    EXPECT_EQ(table->rowCount(), 12);

    // Name order; the installed plug-in is listed though the server does not offer it.
    EXPECT_EQ(cell(table, 0, 0), "PKSAlpha");
    EXPECT_EQ(cell(table, 1, 0), "PKSDemo");
    EXPECT_EQ(cell(table, 2, 0), "PKSText");
    // Column 2 is the installed version, and "无" marks a plug-in that is not installed.
    EXPECT_EQ(cell(table, 0, 2), "无");
    // "big" gives "未知", and "1536" gives "1.50 M", which is 1536 / 1024 with two decimals.
    EXPECT_EQ(cell(table, 0, 4), "未知");
    EXPECT_EQ(cell(table, 2, 4), "1.50 M");
    EXPECT_EQ(cell(table, 1, 2), "1.0");
    EXPECT_EQ(state_of(store->item("PKSAlpha")), QStringList{"下载安装"});
    EXPECT_EQ(state_of(store->item("PKSDemo")), QStringList{"已经安装"});
    // Column 1 of a row holds the item's action area, the widget whose state_of is checked above.
    EXPECT_EQ(table->cellWidget(1, 1), store->item("PKSDemo")->actionArea());
    // Even rows are shaded, odd ones are not.
    EXPECT_EQ(table->item(0, 0)->background().color(), QColor(100, 100, 100, 20));
    EXPECT_EQ(table->item(1, 0)->background().style(), Qt::NoBrush);
}

TEST(PluginStore, UpdateOfferedOnlyWhenTheServerVersionSortsAfterTheInstalledOne) {
    // 1.1 and 1.0.1 sort after the installed 1.0 and offer the update; an equal 1.0 and a lower
    // 0.9 stay "已经安装".
    const QList<std::pair<QString, QString>> cases = {
        {"1.1", "立即更新"}, {"1.0", "已经安装"}, {"0.9", "已经安装"}, {"1.0.1", "立即更新"}};
    for (const auto& [serverVersion, shown] : cases) {
        SCOPED_TRACE(serverVersion.toStdString());
        // Each case needs a fresh tree and host, and g_tree is pointed at the new tree before
        // install_demo runs.
        TestPluginTree tree;
        g_tree = &tree;
        TestHost host(tree, install_demo);
        host.main->m_common->setGlobalVar(
            "PLUGIN_LIST", QVariantList{offer("PKSDemo", serverVersion, "http://127.0.0.1:1/d.zip")});
        PluginWidget* store = open_store(host);
        EXPECT_EQ(state_of(store->item("PKSDemo")), QStringList{shown});
        // With only one plug-in, row 0 is PKSDemo, and column 3 shows the server's version.
        EXPECT_EQ(cell(store->table(), 0, 3), serverVersion);
    }
}

TEST(PluginStore, ThirteenthRowIsNotShown) {
    TestPluginTree tree;
    TestHost host(tree);
    QVariantList list;
    // Names PKSA through PKSM, since 'A' + 12 is 'M'; that makes 13 offers.
    for (int i = 0; i < 13; ++i)
        list << offer(QStringLiteral("PKS%1").arg(QChar('A' + i)), "1.0", "http://127.0.0.1:1/x.zip");
    host.main->m_common->setGlobalVar("PLUGIN_LIST", list);
    PluginWidget* store = open_store(host);
    // Row 11, the twelfth row, holds PKSL; PKSM still gets an item but appears in no row.
    EXPECT_EQ(cell(store->table(), 11, 0), "PKSL");
    EXPECT_NE(store->item("PKSM"), nullptr);
    for (int row = 0; row < store->table()->rowCount(); ++row)
        EXPECT_NE(cell(store->table(), row, 0), "PKSM");
}

TEST(PluginStore, MissingServerListExplainsAndRefreshBuildsOnceTheListArrives) {
    TestPluginTree tree;
    TestHost host(tree);
    PluginWidget* store = open_store(host);
    // PLUGIN_LIST was never set, so the label reports the failed query and row 0 has no item.
    EXPECT_EQ(store->findChild<QLabel*>("lb_detail")->text(), "说明：在线插件列表查询失败。");
    EXPECT_EQ(store->table()->item(0, 0), nullptr);

    host.main->m_common->setGlobalVar("PLUGIN_LIST",
                                      QVariantList{offer("PKSText", "2.0", "http://127.0.0.1:1/t.zip")});
    // After the list arrives, the refresh button builds the table.
    store->findChild<QPushButton*>("pb_refressh")->click();
    EXPECT_EQ(cell(store->table(), 0, 0), "PKSText");

    // Built once: a later list changes nothing.
    host.main->m_common->setGlobalVar("PLUGIN_LIST",
                                      QVariantList{offer("PKSOther", "2.0", "http://127.0.0.1:1/o.zip")});
    // Once the table is built, a second refresh ignores the new list, so PKSOther gets no item.
    store->findChild<QPushButton*>("pb_refressh")->click();
    EXPECT_EQ(store->item("PKSOther"), nullptr);
    // The menu's action reuses the existing store window instead of creating a second one.
    host.window->pluginMenu()->moreAction()->trigger();  // the menu entry opens the same window
    EXPECT_EQ(host.window->pluginMenu()->pluginWidget(), store);
}

// The offline installer checks the archive's signature file beside it: a signed archive installs
// at once; a damaged one, one of an unknown key and one that would write outside its folder are
// refused with a box naming the cause; an unsigned one only after a warning naming the risk,
// and the store window's list then marks it as user-trusted.
TEST(PluginStore, OfflineInstallerChecksSignaturesAndWarnsBeforeAnUnsignedArchive) {
    TestPluginTree tree;
    TestHost host(tree);
    // The host's user trusts the development key, so archives signed with it install without a
    // prompt.
    ASSERT_TRUE(trust_test_key(host.main));
    BoxRecorder boxes;
    QList<PromptBox::Request> prompts;
    bool acceptWarning = false;
    // Every prompt is recorded and answered with acceptWarning; the previous presenter is put back
    // at the end of the test.
    const PromptBox::Presenter oldPresenter =
        PromptBox::set_presenter([&](const PromptBox::Request& r) {
            prompts << r;
            return acceptWarning;
        });
    QTemporaryDir dir;
    // An empty key leaves the archive unsigned, with no .sig beside it.
    const auto archive = [&](const QString& name, const QList<TestZipEntry>& entries,
                             const QString& key) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(write_test_zip(path, entries));
        if (!key.isEmpty())
            EXPECT_TRUE(sign_with_test_key(path, key));
        return path;
    };
    const QString good = archive("good.zip", {{"PKSGood/PKSGood.so", "lib"}}, "development");
    const QString evil = archive("evil.zip", {{"PKSEvil/PKSEvil.so", "lib"}, {"../../escaped", "x"}},
                                 "development");
    const QString unknown = archive("unknown.zip", {{"PKSUnknown/a.so", "lib"}}, "unknown");
    const QString damaged = archive("damaged.zip", {{"PKSDamaged/a.so", "lib"}}, "development");
    // The zip is rewritten with other content after signing, so its .sig no longer matches.
    ASSERT_TRUE(write_test_zip(damaged, {{"PKSDamaged/a.so", "lib, changed"}}));
    const QString unsignedArchive = archive("unsigned.zip", {{"PKSText/PKSText.so", "lib"}}, {});
    const QString plugins = plugin_folder(host.main);
    // Static, so that the lambda without captures passed to set_file_chooser can read it.
    static QString chosen;
    const PluginMenu::FileChooser old = PluginMenu::set_file_chooser([] { return chosen; });
    const QStringList before = tree_of(plugins);

    struct Refusal {
        QString archive;
        QString box;
    };
    for (const Refusal& r : QList<Refusal>{
             {evil, "安装被拒绝：插件包内容不合规（entry outside the folder: ../../escaped）"},
             {unknown, "安装被拒绝：签名密钥未知"},
             {damaged, "安装被拒绝：已损坏"}}) {
        SCOPED_TRACE(r.archive.toStdString());
        chosen = r.archive;
        // The box count is taken before each install, and mid(shown) then compares only the boxes
        // this install added.
        const int shown = static_cast<int>(boxes.texts().size());
        host.window->pluginMenu()->slot_intall_plugin();
        EXPECT_EQ(boxes.texts().mid(shown), QStringList{r.box});
        EXPECT_EQ(tree_of(plugins), before);
    }
    // No refusal asked the user anything; they show boxes only.
    EXPECT_TRUE(prompts.isEmpty());

    // An empty choice stands for a cancelled dialog, and installing then shows no box at all.
    chosen.clear();  // the dialog was cancelled
    const int shown = static_cast<int>(boxes.texts().size());
    host.window->pluginMenu()->slot_intall_plugin();
    EXPECT_EQ(boxes.texts().size(), shown);

    chosen = good;  // through the menu entry, as the user reaches it
    // The menu's install action runs the same installer as slot_intall_plugin.
    host.window->pluginMenu()->installAction()->trigger();
    EXPECT_EQ(boxes.texts().last(), "安装完成，请重启软件。");
    EXPECT_TRUE(QFile::exists(plugins + "/PKSGood/PKSGood.so"));
    EXPECT_TRUE(prompts.isEmpty());

    // Unsigned: the warning first; declined, nothing is written.
    chosen = unsignedArchive;
    // The tree is taken after the good install, so the declined unsigned install must leave it
    // exactly as it is.
    const QStringList withGood = tree_of(plugins);
    host.window->pluginMenu()->slot_intall_plugin();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].caption, "未签名的插件");
    EXPECT_TRUE(prompts[0].text.contains("无法确认它由谁制作")) << qPrintable(prompts[0].text);
    EXPECT_TRUE(prompts[0].text.contains("会以您的用户权限运行")) << qPrintable(prompts[0].text);
    EXPECT_EQ(prompts[0].acceptButton, "仍然安装");
    EXPECT_EQ(prompts[0].rejectButton, "取消");
    EXPECT_EQ(tree_of(plugins), withGood);

    // Accepting the warning installs the unsigned archive, and a second prompt is recorded.
    acceptWarning = true;
    host.window->pluginMenu()->slot_intall_plugin();
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(boxes.texts().last(), "安装完成，请重启软件。");
    EXPECT_TRUE(QFile::exists(plugins + "/PKSText/PKSText.so"));

    // The store window's list says which one the user trusted.
    host.main->m_common->setGlobalVar(
        "PLUGIN_LIST", QVariantList{offer("PKSText", "1.0", "https://127.0.0.1:1/PKSText.zip"),
                                    offer("PKSGood", "1.0", "https://127.0.0.1:1/PKSGood.zip")});
    PluginWidget* store = open_store(host);
    QStringList names;
    for (int row = 0; row < 2; ++row)
        names << cell(store->table(), row, 0);
    // The names are sorted before the comparison, so the check does not depend on row order; only
    // the unsigned, accepted one carries the "（用户信任）" suffix.
    names.sort();
    EXPECT_EQ(names, (QStringList{"PKSGood", "PKSText（用户信任）"}));
    // Both hooks are restored so later tests get the real file chooser and presenter.
    PluginMenu::set_file_chooser(old);
    PromptBox::set_presenter(oldPresenter);
}

}  // namespace
