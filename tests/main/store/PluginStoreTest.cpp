// The store window's table from "PLUGIN_LIST" and the installed plug-ins, and the offline
// installer; no network here.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "ICommon.h"
#include "MainWindow.h"
#include "PluginItem.h"
#include "PluginMenu.h"
#include "PluginWidget.h"
#include "StoreTestSupport.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"
#include "TestZip.h"

namespace {

// install_demo receives only the TestMain, so it reaches the current test's tree through this
// pointer. Each test that passes install_demo sets the pointer before building its TestHost.
TestPluginTree* g_tree = nullptr;

// PKSDemo (version "1.0") is installed before the window starts the plug-ins.
void install_demo(TestMain* main) {
    // Puts the RecordingPlugin fixture into the application's plug-in folder under Demo, named
    // PKSDemo, so the host loads it at start.
    g_tree->add("RecordingPlugin", plugin_folder(main) + "/Demo", "PKSDemo");
}

// Runs the same slot as the menu entry, then reads the widget back from the menu. A null result
// means the slot created no store window.
PluginWidget* open_store(TestHost& host) {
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
    host.main->m_common->setGlobalVar(
        "PLUGIN_LIST", QVariantList{offer("PKSText", "2.0", "http://127.0.0.1:1/t.zip", "1536"),
                                    offer("PKSAlpha", "1.0", "http://127.0.0.1:1/a.zip", "big")});
    PluginWidget* store = open_store(host);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->windowTitle(), "插件管理");
    EXPECT_EQ(store->findChild<QLabel*>("lb_detail")->text(), "说明：安装或更新后需重启软件 ...");
    QTableWidget* table = store->table();
    // Twelve rows with only three plug-ins: the table keeps a fixed row count, and the
    // thirteenth-row test shows that row 11 is the last.
    EXPECT_EQ(table->rowCount(), 12);

    // Name order; the installed plug-in is listed though the server does not offer it.
    EXPECT_EQ(cell(table, 0, 0), "PKSAlpha");
    EXPECT_EQ(cell(table, 1, 0), "PKSDemo");
    EXPECT_EQ(cell(table, 2, 0), "PKSText");
    // Column 2 is the installed version. PKSAlpha is only offered, so it shows the "none" text,
    // while row 1 (PKSDemo) shows "1.0".
    EXPECT_EQ(cell(table, 0, 2), "无");
    // Column 4 is the size. A plug-in_size of "big" is not a number and shows the unknown text,
    // whereas "1536" KB gives 1536 / 1024 = "1.50 M".
    EXPECT_EQ(cell(table, 0, 4), "未知");
    EXPECT_EQ(cell(table, 2, 4), "1.50 M");
    EXPECT_EQ(cell(table, 1, 2), "1.0");
    EXPECT_EQ(state_of(store->item("PKSAlpha")), QStringList{"下载安装"});
    EXPECT_EQ(state_of(store->item("PKSDemo")), QStringList{"已经安装"});
    // Column 1 holds each item's action area widget itself, the same widget state_of reads.
    EXPECT_EQ(table->cellWidget(1, 1), store->item("PKSDemo")->actionArea());
    // Even rows are shaded, odd ones are not.
    EXPECT_EQ(table->item(0, 0)->background().color(), QColor(100, 100, 100, 20));
    EXPECT_EQ(table->item(1, 0)->background().style(), Qt::NoBrush);
}

// Uses one fresh tree and host per case, because the store builds its table only once per host.
TEST(PluginStore, UpdateOfferedOnlyWhenTheServerVersionSortsAfterTheInstalledOne) {
    const QList<std::pair<QString, QString>> cases = {
        {"1.1", "立即更新"}, {"1.0", "已经安装"}, {"0.9", "已经安装"}, {"1.0.1", "立即更新"}};
    for (const auto& [serverVersion, shown] : cases) {
        SCOPED_TRACE(serverVersion.toStdString());
        TestPluginTree tree;
        g_tree = &tree;
        TestHost host(tree, install_demo);
        host.main->m_common->setGlobalVar(
            "PLUGIN_LIST", QVariantList{offer("PKSDemo", serverVersion, "http://127.0.0.1:1/d.zip")});
        PluginWidget* store = open_store(host);
        EXPECT_EQ(state_of(store->item("PKSDemo")), QStringList{shown});
        // Only PKSDemo is listed, so row 0 holds it, and column 3 shows the server's version
        // exactly as offered.
        EXPECT_EQ(cell(store->table(), 0, 3), serverVersion);
    }
}

TEST(PluginStore, ThirteenthRowIsNotShown) {
    TestPluginTree tree;
    TestHost host(tree);
    QVariantList list;
    // 'A' + i gives the names PKSA through PKSM, which also fixes their name order.
    for (int i = 0; i < 13; ++i)
        list << offer(QStringLiteral("PKS%1").arg(QChar('A' + i)), "1.0", "http://127.0.0.1:1/x.zip");
    host.main->m_common->setGlobalVar("PLUGIN_LIST", list);
    PluginWidget* store = open_store(host);
    // Row 11, the last row, holds the twelfth name.
    EXPECT_EQ(cell(store->table(), 11, 0), "PKSL");
    // An item is still created for PKSM even though no table row shows it.
    EXPECT_NE(store->item("PKSM"), nullptr);
    for (int row = 0; row < store->table()->rowCount(); ++row)
        EXPECT_NE(cell(store->table(), row, 0), "PKSM");
}

TEST(PluginStore, MissingServerListExplainsAndRefreshBuildsOnceTheListArrives) {
    TestPluginTree tree;
    TestHost host(tree);
    PluginWidget* store = open_store(host);
    // No PLUGIN_LIST is set at open, so the detail label reports the failed query and the first
    // cell stays empty.
    EXPECT_EQ(store->findChild<QLabel*>("lb_detail")->text(), "说明：在线插件列表查询失败。");
    EXPECT_EQ(store->table()->item(0, 0), nullptr);

    host.main->m_common->setGlobalVar("PLUGIN_LIST",
                                      QVariantList{offer("PKSText", "2.0", "http://127.0.0.1:1/t.zip")});
    // The refresh button builds the table now that the list exists.
    store->findChild<QPushButton*>("pb_refressh")->click();
    EXPECT_EQ(cell(store->table(), 0, 0), "PKSText");

    // Built once: a later list changes nothing.
    host.main->m_common->setGlobalVar("PLUGIN_LIST",
                                      QVariantList{offer("PKSOther", "2.0", "http://127.0.0.1:1/o.zip")});
    // Clicking refresh again does not rebuild, so the newly offered PKSOther never gets an item.
    store->findChild<QPushButton*>("pb_refressh")->click();
    EXPECT_EQ(store->item("PKSOther"), nullptr);
    host.window->pluginMenu()->moreAction()->trigger();  // the menu entry opens the same window
    EXPECT_EQ(host.window->pluginMenu()->pluginWidget(), store);
}

TEST(PluginStore, OfflineInstallerUnpacksGoodArchivesAndRefusesBadOnesSilently) {
    TestPluginTree tree;
    TestHost host(tree);
    // Records the texts of the message boxes shown during the test, so the checks can tell a
    // silent refusal from a reported one.
    BoxRecorder boxes;
    QTemporaryDir dir;
    const QString good = dir.filePath("good.zip");
    const QString evil = dir.filePath("evil.zip");
    ASSERT_TRUE(write_test_zip(good, {{"Text/PKSText.so", "lib"}}));
    // Besides a normal library, this archive holds an entry that climbs two folders up out of the
    // unpack target.
    ASSERT_TRUE(write_test_zip(evil, {{"Evil/PKSEvil.so", "lib"}, {"../../escaped", "x"}}));
    const QString plugins = plugin_folder(host.main);
    // Static, so the lambda below reads it without a capture. Each step sets it before calling the
    // installer.
    static QString chosen;
    // Returns the chooser in force, which is put back at the end.
    const PluginMenu::FileChooser old = PluginMenu::set_file_chooser([] { return chosen; });
    const QStringList before = tree_of(plugins);

    chosen = evil;
    host.window->pluginMenu()->slot_intall_plugin();
    // The archive is refused with no box. The tree is identical afterwards, so not even its
    // harmless entry was unpacked.
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(tree_of(plugins), before);

    chosen.clear();  // the dialog was cancelled
    host.window->pluginMenu()->slot_intall_plugin();
    EXPECT_TRUE(boxes.texts().isEmpty());

    chosen = good;  // through the menu entry, as the user reaches it
    host.window->pluginMenu()->installAction()->trigger();
    // Only the good archive produces a box, and its library lands beneath the plug-in folder
    // keeping its path inside the archive.
    EXPECT_EQ(boxes.texts(), QStringList{"安装完成，请重启软件。"});
    EXPECT_TRUE(QFile::exists(plugins + "/Text/PKSText.so"));
    PluginMenu::set_file_chooser(old);
}

}  // namespace
