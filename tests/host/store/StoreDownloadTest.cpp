// The store against the test's own HTTPS and HTTP servers on 127.0.0.1 and the real HTTP client:
// a signed archive downloads with progress, installs and loads at the next start, the "_update"
// twin of an installed plug-in and its pick-up by the next start; every refusal (damaged,
// unsigned, unknown key, wrong SHA-256, plain http:// elsewhere than loopback, foreign top-level
// entries, a 1.5 GB body, a trickle) named in the row and the log with the plug-in folder
// unchanged; the failures (server down, HTTP 500, a server that never answers); and the
// new-version dialog's package, which starts the upgrader only when signed.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "ICommon.h"
#include "Journal.h"
#include "MainWindow.h"
#include "PluginItem.h"
#include "PluginMenu.h"
#include "PluginWidget.h"
#include "ProcessMemory.h"
#include "PromptBox.h"
#include "StoreTestSupport.h"
#include "TZManager.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"
#include "TestZip.h"
#include "UpdateWidget.h"
#include "VendorServer.h"

namespace {

TestPluginTree* g_tree = nullptr;

void install_demo(TestMain* main) {
    g_tree->add("RecordingPlugin", plugin_folder(main) + "/PKSDemo", "PKSDemo");
    QFile marker(plugin_folder(main) + "/PKSDemo/version-1.0");
    marker.open(QIODevice::WriteOnly);
}

// A host whose tree has the real HTTP client and whose user trusts the development key; the
// client's time-out and rate window are short so a silent or trickling server ends soon.
struct StoreHost {
    explicit StoreHost(TestPluginTree& tree, void (*before)(TestMain*) = nullptr)
        : http(add_http(tree)), host(tree, before), key(trust_test_key(host.main)) {}
    static bool add_http(TestPluginTree& tree) {
        qputenv("KESTROVA_HTTP_TIMEOUT_MS", "1500");
        qputenv("KESTROVA_DOWNLOAD_RATE_WINDOW_MS", "3000");
        return QFile::copy(qEnvironmentVariable("KESTROVA_APP_DIR") + "/tzbase/TZHttp.so",
                           tree.app_dir() + "/tzbase/TZHttp.so");
    }
    PluginWidget* open_store(const QVariantList& offers) {
        host.main->m_common->setGlobalVar("PLUGIN_LIST", offers);
        host.window->pluginMenu()->slot_more_plugin();
        return host.window->pluginMenu()->pluginWidget();
    }
    bool http;
    TestHost host;
    bool key;
};

// The test's HTTPS server, whose certificate the HTTP client trusts through KESTROVA_CA_FILE.
struct TlsServer {
    TlsServer() {
        ok = server.start_tls(&error);
        qputenv("KESTROVA_CA_FILE", QFile::encodeName(server.certificate()));
    }
    ~TlsServer() { qunsetenv("KESTROVA_CA_FILE"); }
    VendorServer server;
    QString error;
    bool ok = false;
};

// A signed archive with the fixture plug-in as PKSDemo/PKSDemo.so and a marker of its version.
QString make_archive(const QTemporaryDir& dir, const QString& version) {
    const QString path = dir.filePath("PKSDemo-" + version + ".zip");
    const QByteArray library = fixture_library("RecordingPlugin");
    EXPECT_FALSE(library.isEmpty());
    EXPECT_TRUE(write_test_zip(
        path, {{"PKSDemo/PKSDemo.so", library}, {"PKSDemo/version-" + version, version.toUtf8()}}));
    EXPECT_TRUE(sign_with_test_key(path));
    return path;
}

// Serves an archive and its signature (when it has one) under `name`.
void serve(VendorServer& server, const QString& name, const QString& archive) {
    server.answer_file(name, archive);
    if (QFile::exists(archive + ".sig"))
        server.answer_file(name + ".sig", archive + ".sig");
}

QString sha256_of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file)
               ? QString::fromLatin1(hash.result().toHex())
               : QString();
}

// A port on 127.0.0.1 on which nothing listens.
int closed_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// An installed copy of the fixture plug-in in PKSDemo/, with a marker file.
void install_demo_into(const QString& plugins) {
    QDir().mkpath(plugins + "/PKSDemo");
    QFile::copy(QStringLiteral(KESTROVA_FIXTURE_DIR "/RecordingPlugin.so"),
                plugins + "/PKSDemo/PKSDemo.so");
    QFile marker(plugins + "/PKSDemo/version-1.0");
    marker.open(QIODevice::WriteOnly);
}

QStringList init_entries() {
    return Journal::entries().filter("PKSDemo init");
}

TEST(StoreDownload, SignedArchiveOverHttpsDownloadsWithProgressInstallsAndLoadsAtTheNextStart) {
    TlsServer tls;
    ASSERT_TRUE(tls.ok) << qPrintable(tls.error);
    VendorServer& server = tls.server;
    QTemporaryDir dir;
    const QString archive = make_archive(dir, "1.0");
    serve(server, "PKSDemo.zip", archive);

    TestPluginTree tree;
    StoreHost store(tree);
    ASSERT_TRUE(store.http);
    ASSERT_TRUE(store.key);
    ASSERT_TRUE(server.base_url().startsWith("https://"));
    QVariantMap entry = offer("PKSDemo", "1.0", server.base_url() + "/plugins/PKSDemo.zip").toMap();
    entry.insert("archive_sha256", sha256_of(archive).toUpper());  // the case does not matter
    PluginWidget* widget = store.open_store({entry});
    PluginItem* item = widget->item("PKSDemo");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(state_of(item), QStringList{"下载安装"});

    ASSERT_TRUE(click_state_button(item));
    QProgressBar* bar = item->progressBar();
    ASSERT_NE(bar, nullptr);
    QList<std::pair<int, int>> progress;  // value, maximum
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&progress, bar](int value) {
        progress << std::pair{value, bar->maximum()};
    });
    EXPECT_EQ(state_of(item), QStringList{"progress"});
    EXPECT_FALSE(PluginItem::installAllowed());

    ASSERT_TRUE(waitUntil([&] { return state_of(item) == QStringList{"安装成功，重启生效"}; }));
    EXPECT_TRUE(PluginItem::installAllowed());
    const int size = static_cast<int>(QFileInfo(archive).size());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), (std::pair{size, size}));
    const QString plugins = plugin_folder(store.host.main);
    EXPECT_TRUE(QFile::exists(plugins + "/PKSDemo/PKSDemo.so"));
    EXPECT_TRUE(QFile::exists(plugins + "/PKSDemo/version-1.0"));
    EXPECT_EQ(server.records_for("/plugins/PKSDemo.zip.sig").size(), 1);
    // The archive was kept in the temporary plug-in folder under its own name.
    EXPECT_EQ(
        item->localPath(),
        QString::fromStdString(store.host.main->m_common->getAppPluginTmpPath()) + "/PKSDemo.zip");
    EXPECT_TRUE(QFile::exists(item->localPath()));
    for (const QString& entry : tree_of(plugins))
        EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();

    // The next start on the same folders loads it, once.
    Journal::clear();
    TestMain* next = new TestMain();
    next->start_plugins();
    EXPECT_TRUE(next->manager()->plugins().contains("PKSDemo"));
    EXPECT_EQ(init_entries(), QStringList{"PKSDemo/PKSDemo init"});
}

TEST(StoreDownload, InstalledPluginUpdateIsStagedAndSwappedInAtTheNextStart) {
    VendorServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << qPrintable(error);
    QTemporaryDir dir;
    serve(server, "PKSDemo.zip", make_archive(dir, "1.1"));

    TestPluginTree tree;
    g_tree = &tree;
    StoreHost store(tree, install_demo);
    PluginWidget* widget =
        store.open_store({offer("PKSDemo", "1.1", server.base_url() + "/plugins/PKSDemo.zip")});
    PluginItem* item = widget->item("PKSDemo");
    EXPECT_EQ(state_of(item), QStringList{"立即更新"});
    ASSERT_TRUE(click_state_button(item));
    ASSERT_TRUE(waitUntil([&] { return state_of(item) == QStringList{"安装成功，重启生效"}; }));

    // The loaded library is not written over; its new version waits beside it.
    const QString plugins = plugin_folder(store.host.main);
    EXPECT_TRUE(QFile::exists(plugins + "/PKSDemo/version-1.0"));
    EXPECT_FALSE(QFile::exists(plugins + "/PKSDemo/version-1.1"));
    EXPECT_TRUE(QFile::exists(plugins + "/PKSDemo_update/version-1.1"));

    Journal::clear();
    TestMain* next = new TestMain();
    next->start_plugins();
    EXPECT_FALSE(QFileInfo::exists(plugins + "/PKSDemo_update"));
    EXPECT_TRUE(QFile::exists(plugins + "/PKSDemo/version-1.1"));
    EXPECT_FALSE(QFile::exists(plugins + "/PKSDemo/version-1.0"));
    EXPECT_EQ(init_entries(), QStringList{"PKSDemo/PKSDemo init"});
}

// Each failure shows the failure label, installs nothing, and another download may start at
// once; while one runs, a second is refused with the "提示" box.
TEST(StoreDownload, FailuresShowTheFailureLabelAndTheProgramGoesOn) {
    VendorServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << qPrintable(error);
    QTemporaryDir dir;
    server.answer_mode("broken.zip", "500", "{}");
    server.answer_mode("silent.zip", "silent");
    QFile notZip(dir.filePath("not-a-zip.zip"));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("<html>not found</html>");
    notZip.close();
    ASSERT_TRUE(sign_with_test_key(notZip.fileName()));
    serve(server, "notzip.zip", notZip.fileName());
    QFile evil(dir.filePath("evil.zip"));
    ASSERT_TRUE(
        write_test_zip(evil.fileName(), {{"PKSEvil/PKSEvil.so", "x"}, {"../../../escaped", "x"}}));
    ASSERT_TRUE(sign_with_test_key(evil.fileName()));
    serve(server, "evil.zip", evil.fileName());

    TestPluginTree tree;
    StoreHost store(tree);
    const QString down = QStringLiteral("http://127.0.0.1:%1/plugins/down.zip").arg(closed_port());
    PluginWidget* widget =
        store.open_store({offer("PKSDown", "1.0", down),
                          offer("PKSBroken", "1.0", server.base_url() + "/plugins/broken.zip"),
                          offer("PKSSilent", "1.0", server.base_url() + "/plugins/silent.zip"),
                          offer("PKSNotZip", "1.0", server.base_url() + "/plugins/notzip.zip"),
                          offer("PKSEvil", "1.0", server.base_url() + "/plugins/evil.zip")});
    const QString plugins = plugin_folder(store.host.main);
    const QStringList before = tree_of(plugins);

    QList<PromptBox::Request> prompts;
    const PromptBox::Presenter old =
        PromptBox::set_presenter([&prompts](const PromptBox::Request& r) {
            prompts << r;
            return true;
        });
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
        // Failed downloads say so; signed archives that are no good plug-in archives are refused
        // with the cause.
        const bool signedBadArchive = QString(name) == "PKSNotZip" || QString(name) == "PKSEvil";
        const auto ended = [&] {
            const QString shown = state_of(item).join(',');
            return signedBadArchive ? shown.startsWith("安装被拒绝：插件包内容不合规（")
                                    : shown == "下载插件失败 ....";
        };
        ASSERT_TRUE(waitUntil(ended, 20000)) << state_of(item).join(',').toStdString();
        EXPECT_TRUE(PluginItem::installAllowed());
        EXPECT_EQ(tree_of(plugins), before);
    }
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/escaped"));
    PromptBox::set_presenter(old);
}

// Each refused archive names its cause in its row and in the log, and the plug-in folder stays
// exactly as it was (also the temporary folder keeps nothing of it). One byte changed, no
// signature, an unknown key, a wrong SHA-256, plain http:// to a name that is not loopback
// (refused before any connection: the name does not even exist), and archives that would write
// outside their own plug-in's folder.
TEST(StoreDownload, RefusedArchivesNameTheirCauseAndLeaveThePluginFolderUnchanged) {
    TlsServer tls;
    ASSERT_TRUE(tls.ok) << qPrintable(tls.error);
    VendorServer& server = tls.server;
    QTemporaryDir dir;
    const QString good = make_archive(dir, "1.0");
    const QByteArray library = fixture_library("RecordingPlugin");

    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    QByteArray changed = goodFile.readAll();
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x20);
    const QString tampered = dir.filePath("tampered.zip");
    QFile out(tampered);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(changed);
    out.close();
    QFile::copy(good + ".sig", tampered + ".sig");
    const QString unsignedArchive = dir.filePath("unsigned.zip");
    QFile::copy(good, unsignedArchive);
    const QString unknown = dir.filePath("unknown.zip");
    QFile::copy(good, unknown);
    ASSERT_TRUE(sign_with_test_key(unknown, "unknown"));
    const auto signed_zip = [&](const QString& name, const QList<TestZipEntry>& entries) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(write_test_zip(path, entries));
        EXPECT_TRUE(sign_with_test_key(path));
        return path;
    };

    struct Case {
        const char* label;
        QString archive;  // served as <label>.zip
        QString url;      // instead of the server's address
        QString sha256;
        QString shown;   // after "安装被拒绝："
        QString logged;  // after "plug-in install refused: "
    };
    const QList<Case> cases = {
        {"damaged", tampered, {}, {}, "已损坏", "damaged"},
        {"unsigned", unsignedArchive, {}, {}, "未签名", "not signed"},
        {"unknown", unknown, {}, {}, "签名密钥未知", "signed by an unknown key"},
        {"checksum", good, {}, QString(64, 'a'), "SHA-256 校验和不符", "SHA-256 mismatch"},
        {"plainhttp",
         good,
         "http://plugins.kestrova.invalid/plugins/PKSDemo.zip",
         {},
         "地址不安全（只允许 https://）",
         "insecure address"},
        {"otherfolder",
         signed_zip("o.zip", {{"PKSDemo/PKSDemo.so", library}, {"PKSOther/x", "x"}}),
         {},
         {},
         "插件包内容不合规（foreign top-level entry: PKSOther beside PKSDemo）",
         "unzip failed"},
        {"otherplugin",
         signed_zip("p.zip", {{"PKSOther/PKSOther.so", library}}),
         {},
         {},
         "插件包内容不合规（foreign top-level entry: PKSOther (the plug-in's folder is PKSDemo)）",
         "unzip failed"},
        {"topfile",
         signed_zip("t.zip", {{"PKSDemo/PKSDemo.so", library}, {"PKSText.so", "x"}}),
         {},
         {},
         "插件包内容不合规（foreign top-level entry: file PKSText.so）",
         "unzip failed"},
    };

    TestPluginTree tree;
    StoreHost store(tree);
    QVariantList offers;
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.label) + ".zip";
        serve(server, name, c.archive);
        QVariantMap entry = offer("PKSDemo", "1.0",
                                  c.url.isEmpty() ? server.base_url() + "/plugins/" + name : c.url)
                                .toMap();
        entry.insert("plugin_name", QString::fromLatin1(c.label));  // one row each
        entry.insert("plugin_folder", "PKSDemo");
        if (!c.sha256.isEmpty())
            entry.insert("archive_sha256", c.sha256);
        offers << entry;
    }
    PluginWidget* widget = store.open_store(offers);
    const QString plugins = plugin_folder(store.host.main);
    // An installed plug-in of the same folder must survive every refusal, twin included.
    install_demo_into(plugins);
    const QStringList before = tree_of(plugins);
    const QString tmp = QString::fromStdString(store.host.main->m_common->getAppPluginTmpPath());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Journal::clear();
        PluginItem* item = widget->item(QString::fromLatin1(c.label));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(click_state_button(item));
        const QString wanted = "安装被拒绝：" + c.shown;
        ASSERT_TRUE(
            waitUntil([&] { return state_of(item).join(',').startsWith("安装被拒绝"); }, 20000))
            << state_of(item).join(',').toStdString();
        EXPECT_EQ(state_of(item).join(','), wanted);
        EXPECT_EQ(Journal::entries().filter("log plug-in install refused: " + c.logged).size(), 1)
            << Journal::entries().join('\n').toStdString();
        EXPECT_EQ(tree_of(plugins), before);
        EXPECT_TRUE(PluginItem::installAllowed());
        if (c.logged != QLatin1String("unzip failed"))
            EXPECT_TRUE(tree_of(tmp).isEmpty()) << tree_of(tmp).join(',').toStdString();
    }
    EXPECT_TRUE(server.records_for("plainhttp").isEmpty());
}

// Hostile bodies: 1.5 GB with no length announced is cut at the size cap as it arrives, with
// resident memory flat (figures printed); a byte every half second ends at the minimum rate
// (window of 3 s here), and the next install may start.
TEST(StoreDownload, HugeAndTricklingBodiesEndWithTheirCauseAndMemoryStaysFlat) {
    VendorServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << qPrintable(error);
    server.answer_stream("huge.zip", 1536LL * 1024 * 1024);
    server.answer_drip("trickle.zip", 500);

    TestPluginTree tree;
    StoreHost store(tree);
    PluginWidget* widget =
        store.open_store({offer("PKSHuge", "1.0", server.base_url() + "/plugins/huge.zip"),
                          offer("PKSTrickle", "1.0", server.base_url() + "/plugins/trickle.zip")});
    const QString plugins = plugin_folder(store.host.main);
    const QStringList before = tree_of(plugins);

    Journal::clear();
    const qint64 rssBefore = resident_bytes();
    qint64 peak = rssBefore;
    PluginItem* huge = widget->item("PKSHuge");
    ASSERT_TRUE(click_state_button(huge));
    ASSERT_TRUE(waitUntil(
        [&] {
            peak = qMax(peak, resident_bytes());
            return state_of(huge).join(',').startsWith("安装被拒绝");
        },
        240000));
    EXPECT_EQ(state_of(huge), QStringList{"安装被拒绝：文件过大"});
    EXPECT_EQ(Journal::entries().filter("log plug-in install refused: too large").size(), 1);
    std::printf(
        "store download of a 1.5 GB body (cap 256 MiB): resident %lld MB before, peak "
        "%lld MB, growth %lld KB\n",
        static_cast<long long>(rssBefore >> 20), static_cast<long long>(peak >> 20),
        static_cast<long long>((peak - rssBefore) >> 10));
    EXPECT_LT(peak - rssBefore, 20LL * 1024 * 1024);

    Journal::clear();
    PluginItem* trickle = widget->item("PKSTrickle");
    ASSERT_TRUE(click_state_button(trickle));
    ASSERT_TRUE(
        waitUntil([&] { return state_of(trickle) == QStringList{"下载插件失败 ...."}; }, 30000))
        << state_of(trickle).join(',').toStdString();
    EXPECT_EQ(Journal::entries().filter("log download too slow").size(), 1)
        << Journal::entries().join('\n').toStdString();
    EXPECT_TRUE(PluginItem::installAllowed());
    EXPECT_EQ(tree_of(plugins), before);
}

// The new-version dialog downloads the announced package over HTTPS with its signature: an
// unsigned one starts nothing and says why; a signed one reaches the upgrader as its third
// argument.
TEST(StoreDownload, UpgradeStartsOnlyWithASignedPackage) {
    TlsServer tls;
    ASSERT_TRUE(tls.ok) << qPrintable(tls.error);
    QTemporaryDir dir;
    const QString package = dir.filePath("Kestrova-3.5.7.tar");
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100000, 'p'));
    file.close();
    tls.server.answer_file("unsigned.tar", package);
    ASSERT_TRUE(sign_with_test_key(package));
    serve(tls.server, "Kestrova-3.5.7.tar", package);

    TestPluginTree tree;
    StoreHost store(tree);
    ICommon* common = store.host.main->m_common;
    const QString data = QString::fromStdString(common->getAppDataPath());
    const QString seen = data + "/upgrader-arguments";
    ASSERT_TRUE(write_fake_upgrader(data, seen));
    common->setGlobalVar("NEW_VERSION", QString("3.5.7"));
    common->setGlobalVar("UPDATE_DIFF", QString("files"));
    common->setGlobalVar("DOWNLOAD_URL", tls.server.base_url() + "/release/unsigned.tar");
    store.host.window->showUpdateWidget();
    UpdateWidget* dialog = store.host.window->updateWidget();
    auto* update = dialog->findChild<QPushButton*>("pb_update");
    ASSERT_NE(update, nullptr);

    Journal::clear();
    update->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->stateText().startsWith("升级被拒绝"); }, 20000))
        << qPrintable(dialog->stateText());
    EXPECT_EQ(dialog->stateText(), "升级被拒绝：未签名");
    EXPECT_EQ(Journal::entries().filter("log upgrade refused: not signed").size(), 1);
    EXPECT_TRUE(Journal::entries().filter("STOP").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(seen));

    common->setGlobalVar("DOWNLOAD_URL", tls.server.base_url() + "/release/Kestrova-3.5.7.tar");
    update->click();
    EXPECT_EQ(run_until_exit(), 0);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(seen); }));
    QFile arguments(seen);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(arguments.readAll()).split('\n');
    ASSERT_GE(given.size(), 3);
    EXPECT_EQ(given[1], "files");
    QFile received(given[2]);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly)) << qPrintable(given[2]);
    EXPECT_EQ(received.readAll(), QByteArray(100000, 'p'));
}

}  // namespace
