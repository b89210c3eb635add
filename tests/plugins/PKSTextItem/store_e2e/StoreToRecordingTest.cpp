// The text watermark from the plug-in store into the real program's recordings. The built and
// signed PKSTextItem.zip is served over HTTPS by tests/support/servers/vendor_server.py and
// installed through the store's download (its signature checked against the user's added key), then
// once more through the offline installer (staged beside the first copy, since that one is
// installed). Then the real Kestrova starts on a private Xvfb and PulseAudio with the same data
// folders: it swaps the staged copy in and loads the plug-in once; the user switches the watermark
// on and off through its entry in the plug-in menu and on again with its button on the control bar,
// and closes the program. The next start records a file (--record): the decoded picture must show
// the text colour inside the watermark's rectangle and nowhere in a region of the same background
// outside it. Last, a host in this process on the same folders checks how the plug-in is registered
// and wired.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>

#include "ICommon.h"
#include "IItem.h"
#include "IPlugin.h"
#include "Journal.h"
#include "MainWindow.h"
#include "PaintClient.h"
#include "PluginItem.h"
#include "PluginMenu.h"
#include "PluginWidget.h"
#include "ProgramFiles.h"
#include "PulseServer.h"
#include "RealProgram.h"
#include "RecordedMedia.h"
#include "ScreenDiff.h"
#include "StoreTestSupport.h"
#include "TZManager.h"
#include "TestHost.h"
#include "TestMain.h"
#include "TestPluginTree.h"
#include "TestZip.h"
#include "VendorServer.h"
#include "XvfbEnvironment.h"

namespace {

const QString kZip = QStringLiteral(PKS_TEXT_ITEM_ZIP);
const QString kName = QStringLiteral("文字水印");

// Generous limits: the program loads every plug-in on a shared, noisy two-core machine.
constexpr int kStartLimitMs = 60000;
constexpr int kSwitchLimitMs = 20000;
constexpr int kExitLimitMs = 30000;
constexpr int kRecordLimitMs = 120000;  // the program's own watchdog ends it after 3 + 30 s
constexpr int kAudioRate = 48000;

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSet<QString> mapped_watermark_libraries(const QString& maps = QStringLiteral("/proc/self/maps")) {
    return mapped_files(maps, QStringLiteral("PKSTextItem.so"));
}

// The number of modules `Kestrova --list-modules` reports (the core set and the host), -1 when
// it failed; what it printed goes to `output`.
int listed_modules(const QString& display, QString* output) {
    RealProgram listing(display);
    if (!listing.start({QStringLiteral("--list-modules")}) || !listing.wait_finished(kStartLimitMs))
        return -1;
    const QString out = listing.output();
    *output = QStringLiteral("exit %1: %2").arg(listing.exit_code()).arg(out);
    const int from = out.indexOf(QStringLiteral("Modules:\n"));
    const int to = out.indexOf(QStringLiteral("Log file:"));
    if (listing.exit_code() != 0 || from < 0 || to < from)
        return -1;
    return static_cast<int>(out.mid(from, to - from).count(QStringLiteral("\n  ")));
}

// The user's way to the watermark's switch by keyboard: Alt puts the menu bar in keyboard mode
// on its first entry, Right moves to the plug-in menu, Down opens it on its first entry (the
// installed plug-in), Right opens that entry's own menu on "显示水印", Return toggles it.
bool switch_through_plugin_menu(const RealProgram& program) {
    const QString window = program.window_id();
    return !window.isEmpty() &&
           program.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) &&
           program.xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
                            QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Down"),
                            QStringLiteral("Right"), QStringLiteral("Return")});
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

TEST(StoreToRealProgram, StoreInstalledWatermarkLoadsInTheProgramAndMarksItsRecording) {
    ASSERT_TRUE(QFile::exists(kZip)) << qPrintable(kZip);
    const QByteArray library = bytes_of(QStringLiteral(PKS_TEXT_ITEM_SO));
    ASSERT_FALSE(library.isEmpty());

    // Over HTTPS, with the archive's signature beside it (made by the build with the
    // development key, which the user here trusts).
    ASSERT_TRUE(QFile::exists(kZip + ".sig"));
    VendorServer server;
    QString error;
    ASSERT_TRUE(server.start_tls(&error)) << qPrintable(error);
    qputenv("KESTROVA_CA_FILE", QFile::encodeName(server.certificate()));
    server.answer_file(QStringLiteral("PKSTextItem.zip"), kZip);
    server.answer_file(QStringLiteral("PKSTextItem.zip.sig"), kZip + ".sig");

    // A host as the program builds it, with the real HTTP client and nothing installed. Its
    // folders are this process's XDG_DATA_HOME, which the real program gets too.
    TestPluginTree tree;
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KESTROVA_APP_DIR") + "/tzbase/TZHttp.so",
                            tree.app_dir() + "/tzbase/TZHttp.so"));
    TestHost host(tree);
    ASSERT_TRUE(trust_test_key(host.main));
    const QString data = tree.data_dir();
    const QString plugins = plugin_folder(host.main);
    EXPECT_EQ(QDir(plugins).absolutePath(),
              QDir(data + QStringLiteral("/Kestrova/plugins")).absolutePath());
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
    ASSERT_TRUE(
        waitUntil([&] { return state_of(row) == QStringList{"安装成功，重启生效"}; }, 30000))
        << state_of(row).join(',').toStdString();
    EXPECT_EQ(server.records_for("/plugins/PKSTextItem.zip").size(), 2);  // the archive, its .sig
    EXPECT_EQ(server.records_for("/plugins/PKSTextItem.zip.sig").size(), 1);
    EXPECT_EQ(bytes_of(row->localPath()), bytes_of(kZip));
    const QString installed = plugins + "/PKSTextItem/PKSTextItem.so";
    EXPECT_EQ(bytes_of(installed), library);
    for (const QString& entry : tree_of(plugins))
        EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();
    // A file only the first copy has: the update must replace the folder, not fill it up.
    const QString leftOver = plugins + "/PKSTextItem/only-in-the-first-copy.txt";
    {
        QFile file(leftOver);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // 2. Offline, from the same archive: the installed folder exists, so it is staged.
    {
        BoxRecorder boxes;
        const PluginMenu::FileChooser old = PluginMenu::set_file_chooser([] { return kZip; });
        host.window->pluginMenu()->slot_intall_plugin();  // the "离线插件安装向导" entry
        PluginMenu::set_file_chooser(old);
        EXPECT_EQ(boxes.texts(), QStringList{"安装完成，请重启软件。"});
    }
    EXPECT_EQ(bytes_of(plugins + "/PKSTextItem_update/PKSTextItem.so"), library);
    EXPECT_TRUE(QFileInfo::exists(leftOver));
    EXPECT_TRUE(mapped_watermark_libraries().isEmpty());  // installed, not loaded

    // 3. The real program's next start, with a sound server and a known picture top left: red
    // under the watermark's place, (0, 0) 320 x 180, clear of the program's centred window.
    PulseServer sound(PulseServer::Options{kAudioRate});
    ASSERT_TRUE(sound.running()) << sound.error().toStdString();
    sound.exportEnvironment();
    const PaintClient paint(0, 0, 640, 360);
    ASSERT_TRUE(paint.ready());
    const QString display = QString::fromStdString(XvfbEnvironment::server()->display());
    QString listing;
    const int coreModules = listed_modules(display, &listing);
    ASSERT_GT(coreModules, 0) << "Kestrova --list-modules failed: " << qPrintable(listing);
    {
        RealProgram program(display);
        ASSERT_TRUE(program.start());
        // Start-up done, with one module more than the core set (the listing logged that set
        // alone): the plug-in, once.
        const QString started =
            QStringLiteral("应用程序启动完成, 共加载模块 %1项").arg(coreModules + 1);
        ASSERT_TRUE(RealProgram::poll_until(
            [&] { return program_log(data).contains(started) && !program.window_id().isEmpty(); },
            kStartLimitMs))
            << qPrintable(program_log(data)) << qPrintable(program.output());

        // The staged copy took the place of the installed one before the plug-ins loaded.
        EXPECT_FALSE(QFileInfo::exists(plugins + "/PKSTextItem_update"));
        EXPECT_FALSE(QFileInfo::exists(leftOver));
        EXPECT_EQ(bytes_of(installed), library);
        EXPECT_EQ(mapped_watermark_libraries(QStringLiteral("/proc/%1/maps").arg(program.pid())),
                  QSet<QString>{QFileInfo(installed).canonicalFilePath()});

        // Its entry in the plug-in menu, with its own menu, is the watermark's switch. Keys are
        // sent once the window has stopped changing: the program shows it before the splash
        // screen goes and its style sheet is applied.
        const auto shown = [&] { return stored_value(data, "PKSTextItem", "shown"); };
        ASSERT_TRUE(program.move_pointer_away());
        const QRect window = program.window_geometry();
        const QRect upperThird(window.x(), window.y(), window.width(), window.height() / 3);
        program.settled_grab(upperThird);
        ASSERT_TRUE(switch_through_plugin_menu(program)) << qPrintable(program.tool_error());
        ASSERT_TRUE(RealProgram::poll_until([&] { return shown() == "true"; }, kSwitchLimitMs))
            << "the plug-in menu did not switch the watermark on (PKSTextItem/shown: "
            << qPrintable(shown()) << ")";
        const QImage on = program.settled_grab(upperThird);
        ASSERT_TRUE(switch_through_plugin_menu(program)) << qPrintable(program.tool_error());
        ASSERT_TRUE(RealProgram::poll_until([&] { return shown() == "false"; }, kSwitchLimitMs))
            << "the plug-in menu did not switch the watermark off";
        const QImage off = program.settled_grab(upperThird);

        // Only its button on the control bar changed its look up there (the preview below
        // follows the screen); a click on it switches the watermark on again.
        const QRect button = topmost_change(on, off, window);
        ASSERT_TRUE(upperThird.contains(button) && button.width() >= 16 && button.width() <= 200 &&
                    button.height() >= 12 && button.height() <= 100)
            << "no button-sized change on the control bar: " << button.x() << ',' << button.y()
            << ' ' << button.width() << 'x' << button.height();
        ASSERT_TRUE(program.click(button.center()));
        ASSERT_TRUE(program.move_pointer_away());
        EXPECT_TRUE(RealProgram::poll_until([&] { return shown() == "true"; }, kSwitchLimitMs))
            << "the control-bar button did not switch the watermark on";

        // Closed by the user: the switch is kept for the next start.
        ASSERT_TRUE(program.click_close_button());
        ASSERT_TRUE(program.wait_finished(kExitLimitMs)) << "did not end after its close button";
        EXPECT_EQ(program.exit_code(), 0) << qPrintable(program.output());
        EXPECT_EQ(shown(), "true");
    }

    // 4. A scripted recording at the next start carries the watermark the user left on.
    const QRect place = stored_rect(stored_value(data, "PKSTextItem", "rect"));
    ASSERT_FALSE(place.isEmpty()) << qPrintable(stored_value(data, "PKSTextItem", "rect"));
    const QRect red(0, 0, 320, 180);
    const QRect mark = place & red;
    const QRect elsewhere = mark.translated(0, 80) & red;
    ASSERT_GE(mark.height(), 24);
    ASSERT_EQ(elsewhere.size(), mark.size()) << "the stored place leaves no red beside it";
    QTemporaryDir out;
    const QString movie = out.filePath(QStringLiteral("watermarked.mp4"));
    {
        RealProgram recorder(display);
        ASSERT_TRUE(recorder.start({QStringLiteral("--record"), QStringLiteral("--duration"),
                                    QStringLiteral("3"), QStringLiteral("--output"), movie}));
        ASSERT_TRUE(recorder.wait_finished(kRecordLimitMs)) << "the scripted recording hung";
        ASSERT_EQ(recorder.exit_code(), 0) << qPrintable(recorder.output());
        EXPECT_TRUE(recorder.output().contains(QStringLiteral("saved: ") + movie))
            << qPrintable(recorder.output());
    }

    std::vector<ProbePoint> probes = grid(mark, 3);
    const std::size_t inside = probes.size();
    for (const ProbePoint& p : grid(elsewhere, 3))
        probes.push_back(p);
    const RecordedMedia media(movie.toStdString(), probes, kAudioRate);
    ASSERT_TRUE(media.opened()) << media.error();
    EXPECT_EQ(media.width(), XvfbServer::kWidth);
    EXPECT_EQ(media.height(), XvfbServer::kHeight);
    ASSERT_GE(media.frames().size(), 5u);

    constexpr std::uint32_t kText = 0xffffff;  // the watermark's default colour
    int marked = 0;
    for (std::size_t f = 0; f < media.frames().size(); ++f) {
        SCOPED_TRACE(f);
        const FrameColours& colours = media.frames()[f];
        const Counts in = count(colours, 0, inside, kText, PaintClient::kRed);
        const Counts beside = count(colours, inside, probes.size(), kText, PaintClient::kRed);
        const int outside = static_cast<int>(probes.size() - inside);
        // Outside the rectangle: the capture's red, never the text colour.
        EXPECT_EQ(beside.text, 0);
        EXPECT_GE(beside.background, outside * 9 / 10);
        // Inside: text strokes over the same red.
        if (in.text >= 20 && in.background >= static_cast<int>(inside) / 4)
            ++marked;
    }
    // The first frame may be one grabbed when the capture started, before the recording.
    EXPECT_GE(marked, static_cast<int>(media.frames().size()) * 3 / 4)
        << marked << " of " << media.frames().size() << " frames carry the watermark";
    const Counts last = count(media.frames().back(), 0, inside, kText, PaintClient::kRed);
    EXPECT_GE(last.text, 20);

    // 5. The same folders in a host of this process: one object registered, one button handed
    // to the control bar, one menu entry carrying the plug-in's own menu.
    // The program has the grips library in the process before optional plug-ins load (its
    // screen item links it); the fixture tree here has no screen item, so load it as it would.
    QLibrary grips(qEnvironmentVariable("KESTROVA_APP_DIR") + "/lib/libGripItemBase.so");
    ASSERT_TRUE(grips.load()) << qPrintable(grips.errorString());
    Journal::clear();
    auto* next = new TestMain();
    auto* window = new MainWindow(nullptr, next);  // starts the plug-ins; never deleted
    EXPECT_EQ(mapped_watermark_libraries(),
              QSet<QString>{QFileInfo(installed).canonicalFilePath()});
    int registered = 0;
    for (const QString& name : next->manager()->plugins().keys())
        registered += name.startsWith(QStringLiteral("PKSTextItem")) ? 1 : 0;
    EXPECT_EQ(registered, 1);
    IBase* object = next->manager()->plugins().value(QStringLiteral("PKSTextItem"), nullptr);
    auto* plugin = dynamic_cast<IPlugin*>(object);
    ASSERT_NE(plugin, nullptr);
    EXPECT_NE(dynamic_cast<IItem*>(object), nullptr);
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
}

}  // namespace
