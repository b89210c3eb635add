// The store against a real HTTP server on 127.0.0.1 and the real HTTP client: download with
// progress, installation, the "_update" twin of an installed plug-in and its pick-up by the
// next start, and the failures (server down, HTTP 500, a server that never answers).

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTcpServer>
#include <QTemporaryDir>

#include "ICommon.h"
#include "Journal.h"
#include "MainWindow.h"
#include "PluginItem.h"
#include "PluginMenu.h"
#include "PluginWidget.h"
#include "PromptBox.h"
#include "StoreTestSupport.h"
#include "TZManager.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"
#include "TestZip.h"
#include "VendorServer.h"

namespace {

TestPluginTree* g_tree = nullptr;

// Besides adding the plug-in, writes an empty version-1.0 marker. After a later update, the marker
// present shows which copy of the folder survived.
void install_demo(TestMain* main) {
    g_tree->add("RecordingPlugin", plugin_folder(main) + "/Demo", "PKSDemo");
    QFile marker(plugin_folder(main) + "/Demo/version-1.0");
    // Opening for writing creates the empty file; the QFile destructor closes it.
    marker.open(QIODevice::WriteOnly);
}

// A host whose tree has the real HTTP client; its time-out is short so a silent server ends soon.
struct StoreHost {
    // http is declared before host and so is initialised first. The client library and the
    // time-out are therefore in place before the host starts its plug-ins.
    explicit StoreHost(TestPluginTree& tree, void (*before)(TestMain*) = nullptr)
        : http(add_http(tree)), host(tree, before) {}
    static bool add_http(TestPluginTree& tree) {
        // The short time-out lets a server that never answers end within the waits below.
        qputenv("KESTROVA_HTTP_TIMEOUT_MS", "1500");
        // Copies the built HTTP client into the test tree. The result is false if the source is
        // missing or the destination already exists, since QFile::copy does not overwrite.
        return QFile::copy(qEnvironmentVariable("KESTROVA_APP_DIR") + "/tzbase/TZHttp.so",
                           tree.app_dir() + "/tzbase/TZHttp.so");
    }
    // The list is set before the store opens because the store builds its table only once.
    PluginWidget* open_store(const QVariantList& offers) {
        host.main->m_common->setGlobalVar("PLUGIN_LIST", offers);
        host.window->pluginMenu()->slot_more_plugin();
        return host.window->pluginMenu()->pluginWidget();
    }
    bool http;
    TestHost host;
};

// An archive with the fixture plug-in as Demo/PKSDemo.so and a marker of its version.
QString make_archive(const QTemporaryDir& dir, const QString& version) {
    const QString path = dir.filePath("PKSDemo-" + version + ".zip");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    const QByteArray library = fixture_library("RecordingPlugin");
    EXPECT_FALSE(library.isEmpty());
    EXPECT_TRUE(write_test_zip(path, {{"Demo/PKSDemo.so", library},
                                      {"Demo/version-" + version, version.toUtf8()}}));
    return path;
}

// A port on 127.0.0.1 on which nothing listens.
int closed_port() {
    // Binding port 0 lets the system pick a free port. The probe closes when it goes out of scope,
    // leaving that port with no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One journal entry per initialisation of PKSDemo, so the list's length counts how many times it
// was loaded.
QStringList init_entries() {
    return Journal::entries().filter("PKSDemo init");
}

TEST(StoreDownload, NewPluginDownloadsWithProgressInstallsAndLoadsAtTheNextStart) {
    VendorServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << qPrintable(error);
    QTemporaryDir dir;
    const QString archive = make_archive(dir, "1.0");
    server.answer_file("PKSDemo.zip", archive);

    TestPluginTree tree;
    StoreHost store(tree);
    // False means the HTTP client library could not be copied into the tree, and no download could
    // run.
    ASSERT_TRUE(store.http);
    PluginWidget* widget = store.open_store(
        {offer("PKSDemo", "1.0", server.base_url() + "/plugins/PKSDemo.zip")});
    PluginItem* item = widget->item("PKSDemo");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(state_of(item), QStringList{"下载安装"});

    ASSERT_TRUE(click_state_button(item));
    QProgressBar* bar = item->progressBar();
    ASSERT_NE(bar, nullptr);
    // The bar exists only after the click. The download runs asynchronously, so value changes
    // arrive while wait_until spins the event loop.
    QList<std::pair<int, int>> progress;  // value, maximum
    QObject::connect(bar, &QProgressBar::valueChanged, bar,
                     [&progress, bar](int value) { progress << std::pair{value, bar->maximum()}; });
    EXPECT_EQ(state_of(item), QStringList{"progress"});
    // Only one download may run at a time, and the flag stays false until this one ends.
    EXPECT_FALSE(PluginItem::installAllowed());

    ASSERT_TRUE(wait_until([&] { return state_of(item) == QStringList{"安装成功，重启生效"}; }));
    EXPECT_TRUE(PluginItem::installAllowed());
    const int size = static_cast<int>(QFileInfo(archive).size());
    ASSERT_FALSE(progress.isEmpty());
    // The final progress step has both value and maximum equal to the archive's size in bytes.
    EXPECT_EQ(progress.last(), (std::pair{size, size}));
    const QString plugins = plugin_folder(store.host.main);
    EXPECT_TRUE(QFile::exists(plugins + "/Demo/PKSDemo.so"));
    EXPECT_TRUE(QFile::exists(plugins + "/Demo/version-1.0"));
    // The archive was kept in the temporary plug-in folder under its own name.
    EXPECT_EQ(item->localPath(),
              QString::fromStdString(store.host.main->m_common->getAppPluginTmpPath()) +
                  "/PKSDemo.zip");
    EXPECT_TRUE(QFile::exists(item->localPath()));
    // No hidden entry (such as a partial unpack) is left in the plug-in folder.
    for (const QString& entry : tree_of(plugins))
        EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();

    // The next start on the same folders loads it, once.
    Journal::clear();
    // A second TestMain on the same folders stands for the next program start.
    TestMain* next = new TestMain();
    next->start_plugins();
    EXPECT_TRUE(next->manager()->plugins().contains("PKSDemo"));
    // Exactly one entry: the plug-in is loaded once, from Demo.
    EXPECT_EQ(init_entries(), QStringList{"Demo/PKSDemo init"});
}

TEST(StoreDownload, InstalledPluginUpdateIsStagedAndSwappedInAtTheNextStart) {
    VendorServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << qPrintable(error);
    QTemporaryDir dir;
    server.answer_file("PKSDemo.zip", make_archive(dir, "1.1"));

    TestPluginTree tree;
    g_tree = &tree;
    StoreHost store(tree, install_demo);
    PluginWidget* widget = store.open_store(
        {offer("PKSDemo", "1.1", server.base_url() + "/plugins/PKSDemo.zip")});
    PluginItem* item = widget->item("PKSDemo");
    EXPECT_EQ(state_of(item), QStringList{"立即更新"});
    ASSERT_TRUE(click_state_button(item));
    ASSERT_TRUE(wait_until([&] { return state_of(item) == QStringList{"安装成功，重启生效"}; }));

    // The loaded library is not written over; its new version waits beside it.
    const QString plugins = plugin_folder(store.host.main);
    // The running copy keeps its 1.0 marker, and the 1.1 files sit only in the Demo_update folder
    // beside it.
    EXPECT_TRUE(QFile::exists(plugins + "/Demo/version-1.0"));
    EXPECT_FALSE(QFile::exists(plugins + "/Demo/version-1.1"));
    EXPECT_TRUE(QFile::exists(plugins + "/Demo_update/version-1.1"));

    Journal::clear();
    TestMain* next = new TestMain();
    next->start_plugins();
    // At the next start, Demo_update is gone and its contents have replaced Demo's. Exactly one
    // load follows, from Demo.
    EXPECT_FALSE(QFileInfo::exists(plugins + "/Demo_update"));
    EXPECT_TRUE(QFile::exists(plugins + "/Demo/version-1.1"));
    EXPECT_FALSE(QFile::exists(plugins + "/Demo/version-1.0"));
    EXPECT_EQ(init_entries(), QStringList{"Demo/PKSDemo init"});
}

// Each failure shows the failure label, installs nothing, and another download may start at
// once; while one runs, a second is refused with the "提示" box.
TEST(StoreDownload, FailuresShowTheFailureLabelAndTheProgramGoesOn) {
    VendorServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << qPrintable(error);
    QTemporaryDir dir;
    // broken.zip answers HTTP 500 with body "{}". silent.zip accepts the request and never
    // replies, so only the 1500 ms client time-out ends it.
    server.answer_mode("broken.zip", "500", "{}");
    server.answer_mode("silent.zip", "silent");
    // A non-archive body served under a .zip name, so the download succeeds and the unpack must
    // fail.
    QFile notZip(dir.filePath("not-a-zip.zip"));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("<html>not found</html>");
    notZip.close();
    server.answer_file("notzip.zip", notZip.fileName());
    QFile evil(dir.filePath("evil.zip"));
    // An entry climbing three folders up; the check at the end confirms that no file named escaped
    // appeared in the temporary folder.
    ASSERT_TRUE(write_test_zip(evil.fileName(), {{"Evil/PKSEvil.so", "x"}, {"../../../escaped", "x"}}));
    server.answer_file("evil.zip", evil.fileName());

    TestPluginTree tree;
    StoreHost store(tree);
    // Nothing listens on this port, so the connection is refused at once.
    const QString down = QStringLiteral("http://127.0.0.1:%1/plugins/down.zip").arg(closed_port());
    PluginWidget* widget = store.open_store(
        {offer("PKSDown", "1.0", down),
         offer("PKSBroken", "1.0", server.base_url() + "/plugins/broken.zip"),
         offer("PKSSilent", "1.0", server.base_url() + "/plugins/silent.zip"),
         offer("PKSNotZip", "1.0", server.base_url() + "/plugins/notzip.zip"),
         offer("PKSEvil", "1.0", server.base_url() + "/plugins/evil.zip")});
    const QString plugins = plugin_folder(store.host.main);
    const QStringList before = tree_of(plugins);

    QList<PromptBox::Request> prompts;
    // Records each request instead of showing a box and reports it as accepted.
    const PromptBox::Presenter old = PromptBox::set_presenter([&prompts](const PromptBox::Request& r) {
        prompts << r;
        return true;
    });
    // PKSSilent goes first so that the second click lands while its request is still waiting for
    // the time-out.
    for (const char* name : {"PKSSilent", "PKSDown", "PKSBroken", "PKSNotZip", "PKSEvil"}) {
        SCOPED_TRACE(name);
        PluginItem* item = widget->item(name);
        ASSERT_TRUE(click_state_button(item));
        if (QString(name) == "PKSSilent") {
            // A second download while this one waits is refused.
            ASSERT_TRUE(click_state_button(widget->item("PKSDown")));
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts[0].caption, "提示");
            EXPECT_EQ(prompts[0].text, "您当前已有一个插件安装中，请稍候...");
            EXPECT_EQ(prompts[0].acceptButton, "确定");
            EXPECT_EQ(state_of(widget->item("PKSDown")), QStringList{"下载安装"});
        }
        // Each failure gets up to 20000 ms; on time-out, the item's current state is printed.
        ASSERT_TRUE(wait_until(
            [&] { return state_of(item) == QStringList{"下载插件失败 ...."}; }, 20000))
            << state_of(item).join(',').toStdString();
        EXPECT_TRUE(PluginItem::installAllowed());
        // The tree is compared after every item, so any partial install shows up at the item that
        // caused it.
        EXPECT_EQ(tree_of(plugins), before);
    }
    // Only the one refusal prompt appeared over all five failures.
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/escaped"));
    PromptBox::set_presenter(old);
}

}  // namespace
