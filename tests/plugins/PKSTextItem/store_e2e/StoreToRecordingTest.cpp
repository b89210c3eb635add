// The text watermark from the plug-in store into a recording. The built PKSTextItem.zip is
// served by tests/servers/vendor_server.py and installed through the store's download, then once
// more through the offline installer (staged beside the first copy); a fresh host on the same
// folders loads it once, hands its button to the control bar and lists it in the plug-in menu.
// That loaded object is then put on the real pipeline's bus, switched on with its own button,
// and a short file is recorded: the decoded picture must show the text colour inside the
// watermark's scene rectangle and nowhere in a region of the same background outside it.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QToolButton>

#include "ICommon.h"
#include "IItem.h"
#include "IPlugin.h"
#include "Journal.h"
#include "MainWindow.h"
#include "PaintClient.h"
#include "PipelineFixture.h"
#include "PluginItem.h"
#include "PluginMenu.h"
#include "PluginWidget.h"
#include "StoreTestSupport.h"
#include "TZManager.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"
#include "TestZip.h"
#include "VendorServer.h"

namespace {

const QString kZip = QStringLiteral(PKS_TEXT_ITEM_ZIP);
const QString kName = QStringLiteral("文字水印");

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files mapped into this process whose name is PKSTextItem.so, canonical paths.
QSet<QString> mapped_watermark_libraries() {
    QSet<QString> found;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash)).trimmed();
        if (path.endsWith(QStringLiteral("/PKSTextItem.so")))
            found.insert(QFileInfo(path).canonicalFilePath());
    }
    return found;
}

// A grid of probe points every `step` pixels inside `area` (frame pixels).
std::vector<ProbePoint> grid(const QRect& area, int step) {
    std::vector<ProbePoint> points;
    for (int y = area.top() + step / 2; y <= area.bottom(); y += step)
        for (int x = area.left() + step / 2; x <= area.right(); x += step)
            points.push_back(ProbePoint{x, y});
    return points;
}

struct Counts {
    int text = 0;        // near the text colour
    int background = 0;  // near the capture's colour under the area
};

Counts count(const FrameColours& colours, std::size_t from, std::size_t to, std::uint32_t text,
             std::uint32_t background) {
    Counts c;
    for (std::size_t i = from; i < to; ++i) {
        c.text += colourNear(colours[i], text, 60) ? 1 : 0;
        c.background += colourNear(colours[i], background, 60) ? 1 : 0;
    }
    return c;
}

class StoreToRecording : public PipelineFixture {};

TEST_F(StoreToRecording, StoreInstalledWatermarkLoadsOnceAndMarksTheRecordedPicture) {
    ASSERT_TRUE(QFile::exists(kZip)) << qPrintable(kZip);
    const QByteArray library = bytes_of(QStringLiteral(PKS_TEXT_ITEM_SO));
    ASSERT_FALSE(library.isEmpty());

    VendorServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << qPrintable(error);
    server.answer_file(QStringLiteral("PKSTextItem.zip"), kZip);

    // A host as the program builds it, with the real HTTP client and nothing installed.
    TestPluginTree tree;
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KESTROVA_APP_DIR") + "/tzbase/TZHttp.so",
                            tree.app_dir() + "/tzbase/TZHttp.so"));
    TestHost host(tree);
    const QString plugins = plugin_folder(host.main);
    EXPECT_EQ(QDir(plugins).absolutePath(),
              QDir(tree.data_dir() + QStringLiteral("/Kestrova/plugins")).absolutePath());
    ASSERT_FALSE(QFileInfo::exists(plugins + "/PKSTextItem"));

    // 1. Through the store: the offer's button downloads and installs the served archive.
    host.main->m_common->setGlobalVar(
        "PLUGIN_LIST",
        QVariantList{offer(QStringLiteral("PKSTextItem"), QStringLiteral("1.0.0"),
                           server.base_url() + QStringLiteral("/plugins/PKSTextItem.zip"))});
    host.window->pluginMenu()->slot_more_plugin();
    PluginWidget* store = host.window->pluginMenu()->pluginWidget();
    ASSERT_NE(store, nullptr);
    PluginItem* row = store->item(QStringLiteral("PKSTextItem"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(state_of(row), QStringList{"下载安装"});
    ASSERT_TRUE(click_state_button(row));
    ASSERT_TRUE(wait_until([&] { return state_of(row) == QStringList{"安装成功，重启生效"}; },
                           30000))
        << state_of(row).join(',').toStdString();
    EXPECT_EQ(server.records_for("/plugins/PKSTextItem.zip").size(), 1);
    EXPECT_EQ(bytes_of(row->localPath()), bytes_of(kZip));
    EXPECT_EQ(bytes_of(plugins + "/PKSTextItem/PKSTextItem.so"), library);
    for (const QString& entry : tree_of(plugins))
        EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();

    // 2. Offline, from the same archive: the installed folder exists, so it is staged.
    {
        BoxRecorder boxes;
        const PluginMenu::FileChooser old = PluginMenu::set_file_chooser([] { return kZip; });
        host.window->pluginMenu()->slot_intall_plugin();  // the "离线插件安装向导" entry
        PluginMenu::set_file_chooser(old);
        EXPECT_EQ(boxes.texts(), QStringList{"安装完成，请重启软件。"});
    }
    EXPECT_EQ(bytes_of(plugins + "/PKSTextItem_update/PKSTextItem.so"), library);
    EXPECT_EQ(bytes_of(plugins + "/PKSTextItem/PKSTextItem.so"), library);
    EXPECT_TRUE(mapped_watermark_libraries().isEmpty());  // installed, not loaded

    // 3. The restart: a new main object and window on the same folders.
    Journal::clear();
    auto* next = new TestMain();
    auto* window = new MainWindow(nullptr, next);  // starts the plug-ins; never deleted
    EXPECT_FALSE(QFileInfo::exists(plugins + "/PKSTextItem_update"));
    const QString installed = QFileInfo(plugins + "/PKSTextItem/PKSTextItem.so").canonicalFilePath();
    EXPECT_EQ(mapped_watermark_libraries(), QSet<QString>{installed});
    int registered = 0;
    for (const QString& name : next->manager()->plugins().keys())
        registered += name.startsWith(QStringLiteral("PKSTextItem")) ? 1 : 0;
    EXPECT_EQ(registered, 1);
    IBase* object = next->manager()->plugins().value(QStringLiteral("PKSTextItem"), nullptr);
    auto* plugin = dynamic_cast<IPlugin*>(object);
    auto* item = dynamic_cast<IItem*>(object);
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(plugin->plugin_name(), kName);
    auto* button = qobject_cast<QToolButton*>(plugin->plugin_widget());
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->objectName().isEmpty());
    EXPECT_EQ(Journal::entries().filter(QStringLiteral("recv ADD_PLUGIN")),
              QStringList{"ui/KSControlBar recv ADD_PLUGIN " + button->objectName()});
    EXPECT_EQ(Journal::entries().filter(QStringLiteral("recv INIT_PLUGIN_MENU")),
              QStringList{"host/TZMain recv INIT_PLUGIN_MENU [" + kName + "]"});
    EXPECT_EQ(window->pluginMenu()->plugins(), QList<IPlugin*>{plugin});
    int entries = 0;
    for (QAction* action : window->pluginMenu()->actions()) {
        if (action->text() != kName)
            continue;
        ++entries;
        EXPECT_EQ(action->menu(), plugin->plugin_menu());
        EXPECT_EQ(action->data().value<void*>(), static_cast<void*>(plugin));
    }
    EXPECT_EQ(entries, 1);

    // 4. The loaded watermark on the real pipeline. The new host's pipeline is made of fixtures,
    // so the object sends on the real pipeline's bus instead, both of its sides.
    IBase* oldPluginHost = static_cast<IBase*>(plugin)->m_host;
    IBase* oldItemHost = static_cast<IBase*>(item)->m_host;
    static_cast<IBase*>(plugin)->m_host = &s_recorder->bus();
    static_cast<IBase*>(item)->m_host = &s_recorder->bus();
    // Frame pixels inside the capture's red quadrant (0, 0) 320 x 180, clear of the pointer.
    const QRect mark(24, 24, 256, 64);
    const QRect elsewhere(24, 104, 256, 64);
    item->setRect(mark);
    EXPECT_EQ(item->rectFromScene(), QRectF(mark));

    RecordingSettings settings;
    settings.fileName = QStringLiteral("watermarked");
    settings.mic = false;
    settings.sys = false;
    s_recorder->publish(settings);
    // The screen item first: the mixer's first item is the frames' source, never drawn.
    s_recorder->startScreen();
    EXPECT_FALSE(button->isChecked());  // every run starts with the watermark hidden
    const int addsBefore = s_recorder->bus().count(QStringLiteral("KSMixVideo ADD_ITEM"));
    button->click();
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(s_recorder->bus().count(QStringLiteral("KSMixVideo ADD_ITEM")), addsBefore + 1);
    ASSERT_TRUE(s_recorder->startRecording());
    LoadedRecorder::runFor(3000);
    s_recorder->stopRecording();
    s_recorder->stopScreen();
    const int removesBefore = s_recorder->bus().count(QStringLiteral("KSMixVideo REMOVE_ITEM"));
    button->click();  // off again: out of the mixer
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(s_recorder->bus().count(QStringLiteral("KSMixVideo REMOVE_ITEM")), removesBefore + 1);
    static_cast<IBase*>(plugin)->m_host = oldPluginHost;
    static_cast<IBase*>(item)->m_host = oldItemHost;

    std::vector<ProbePoint> probes = grid(mark, 3);
    const std::size_t inside = probes.size();
    for (const ProbePoint& p : grid(elsewhere, 3))
        probes.push_back(p);
    const RecordedMedia media(s_recorder->outputFile().toStdString(), probes, kAudioRate);
    ASSERT_TRUE(media.opened()) << media.error();
    EXPECT_EQ(media.width(), settings.movieRect.width());
    EXPECT_EQ(media.height(), settings.movieRect.height());
    ASSERT_GE(media.frames().size(), 5u);

    constexpr std::uint32_t kText = 0xffffff;  // the watermark's default colour
    int marked = 0;
    for (std::size_t f = 0; f < media.frames().size(); ++f) {
        SCOPED_TRACE(f);
        const FrameColours& colours = media.frames()[f];
        const Counts in = count(colours, 0, inside, kText, PaintClient::kRed);
        const Counts out = count(colours, inside, probes.size(), kText, PaintClient::kRed);
        const int outside = static_cast<int>(probes.size() - inside);
        // Outside the rectangle: the capture's red, never the text colour.
        EXPECT_EQ(out.text, 0);
        EXPECT_GE(out.background, outside * 9 / 10);
        // Inside: text strokes over the same red.
        if (in.text >= 20 && in.background >= static_cast<int>(inside) / 4)
            ++marked;
    }
    EXPECT_GE(marked, static_cast<int>(media.frames().size()) * 3 / 4)
        << marked << " of " << media.frames().size() << " frames carry the watermark";
    const Counts last = count(media.frames().back(), 0, inside, kText, PaintClient::kRed);
    EXPECT_GE(last.text, 20);
}

}  // namespace
