// The watermark as the host sees it: loaded from PKSTextItem.so, reached through IPlugin and
// IItem, driven through its button, its menu and the bus.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QImage>
#include <QLibrary>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <functional>

#include "LoadedPlugin.h"
#include "Pixels.h"

namespace {

// The plug-in's widget as a tool button; null when the widget is not a QToolButton.
QToolButton* buttonOf(IPlugin* plugin) {
    return qobject_cast<QToolButton*>(plugin->plugin_widget());
}

// First action whose text matches exactly; null when no entry has that text, so callers check
// before use.
QAction* menuEntry(IPlugin* plugin, const QString& text) {
    for (QAction* action : plugin->plugin_menu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class LoadedPluginTest : public ::testing::Test {
protected:
    // The plug-in object is shared by every test, so the bus log and the payload list are emptied
    // here and each test sees only the messages its own steps caused.
    void SetUp() override {
        ASSERT_NE(p.object, nullptr) << "PKSTextItem.so did not load or has no factory";
        ASSERT_NE(p.plugin, nullptr);
        ASSERT_NE(p.item, nullptr);
        p.bus.clear();
        p.payloads.clear();
    }
    void TearDown() override {
        // Stopping the item after each test leaves the shared watermark hidden, as the next test
        // expects.
        if (p.item)
            p.item->stop();
    }
    LoadedPlugin& p = LoadedPlugin::get();
};

TEST_F(LoadedPluginTest, FactoryGivesOneObjectThatIsBothPluginAndItem) {
    // Resolves the factory afresh from the built file; the loader hands back the library already
    // in the process, so its result can be compared with the loaded object.
    auto factory = reinterpret_cast<GetPluginObjectFn>(
        QLibrary(QStringLiteral(PKS_TEXT_ITEM_SO)).resolve("get_plugin_object"));
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory(), p.object);
    // dynamic_cast to void* yields the address of the most-derived object, so equal addresses mean
    // the IPlugin and IItem views belong to one object.
    EXPECT_EQ(dynamic_cast<void*>(p.plugin), dynamic_cast<void*>(p.item));
    EXPECT_EQ(p.item->iitem(), p.item);
    ASSERT_NE(p.item->item(), nullptr);
    EXPECT_FALSE(p.item->isBackItem());

    EXPECT_EQ(p.plugin->plugin_name(), QStringLiteral("文字水印"));
    EXPECT_EQ(p.plugin->plugin_version(), QStringLiteral("1.0.0"));
    QToolButton* button = buttonOf(p.plugin);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isCheckable());
    EXPECT_FALSE(button->isChecked());
    QStringList entries;
    for (QAction* action : p.plugin->plugin_menu()->actions())
        entries << action->text();
    // Compared as a whole list, so the order and count of the entries matter as well as their
    // texts.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("显示水印"), QStringLiteral("设置文字…"),
                                    QStringLiteral("文字颜色…"), QStringLiteral("时钟模式")}));
}

// The three ways to switch the watermark; each must reach the mixer and the preview alike.
struct Switch {
    const char* name;
    // Called with true to switch the watermark on and false to switch it off, each through one
    // route.
    std::function<void(IPlugin*, IItem*, bool)> set;
};

class SwitchTest : public LoadedPluginTest, public ::testing::WithParamInterface<Switch> {};

TEST_P(SwitchTest, OnAddsTheItemToMixerAndPreviewOffRemovesIt) {
    QToolButton* button = buttonOf(p.plugin);
    QAction* showEntry = menuEntry(p.plugin, QStringLiteral("显示水印"));
    ASSERT_NE(showEntry, nullptr);

    // Switching on sends ADD_ITEM first to the mixer and then to the preview, each with the item
    // itself as payload.
    GetParam().set(p.plugin, p.item, true);
    EXPECT_EQ(p.bus.messages(), (QStringList{QStringLiteral("KSMixVideo ADD_ITEM"),
                                             QStringLiteral("TZGraphicsView ADD_ITEM")}));
    EXPECT_EQ(p.payloads, (QList<void*>{p.item, p.item}));
    // Button and menu entry stay in step whichever route was used.
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(showEntry->isChecked());

    // Switching on twice adds nothing twice.
    GetParam().set(p.plugin, p.item, true);
    // A second switch-on must leave the log at the two messages from the first.
    EXPECT_EQ(p.bus.messages().size(), 2);

    // Both logs are cleared so that only the REMOVE_ITEM messages from switching off are compared.
    p.bus.clear();
    p.payloads.clear();
    GetParam().set(p.plugin, p.item, false);
    EXPECT_EQ(p.bus.messages(), (QStringList{QStringLiteral("KSMixVideo REMOVE_ITEM"),
                                             QStringLiteral("TZGraphicsView REMOVE_ITEM")}));
    EXPECT_EQ(p.payloads, (QList<void*>{p.item, p.item}));
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(showEntry->isChecked());
}

// The last argument gives each instance its Switch's name as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(
        Switch{"Button", [](IPlugin* plugin, IItem*, bool on) { buttonOf(plugin)->setChecked(on); }},
        Switch{"MenuEntry",
               [](IPlugin* plugin, IItem*, bool on) {
                   menuEntry(plugin, QStringLiteral("显示水印"))->setChecked(on);
               }},
        Switch{"ItemStartStop",
               [](IPlugin*, IItem* item, bool on) { on ? item->start() : item->stop(); }}),
    [](const ::testing::TestParamInfo<Switch>& info) { return std::string(info.param.name); });

TEST_F(LoadedPluginTest, ReleaseTakesAShownWatermarkOutAndSavesItsGroup) {
    buttonOf(p.plugin)->setChecked(true);
    p.bus.clear();
    // Config emptied so that the key check below sees only what RELEASE writes.
    p.config.values.clear();

    // RELEASE is answered with true and takes the shown watermark out of mixer and preview.
    EXPECT_TRUE(p.plugin->recv_msg("RELEASE", nullptr));
    EXPECT_EQ(p.bus.messages(), (QStringList{QStringLiteral("KSMixVideo REMOVE_ITEM"),
                                             QStringLiteral("TZGraphicsView REMOVE_ITEM")}));
    EXPECT_FALSE(buttonOf(p.plugin)->isChecked());
    EXPECT_EQ(p.config.values.keys(),
              (QStringList{QStringLiteral("PKSTextItem/clock"), QStringLiteral("PKSTextItem/color"),
                           QStringLiteral("PKSTextItem/rect"), QStringLiteral("PKSTextItem/shown"),
                           QStringLiteral("PKSTextItem/text")}));
    // The saved rectangle is the item's scene rectangle rounded out to whole pixels.
    EXPECT_EQ(p.config.values.value(QStringLiteral("PKSTextItem/rect")).toRect(),
              p.item->rectFromScene().toAlignedRect());
    // The program is ending, not the user switching it off: it is on again at the next start.
    EXPECT_TRUE(p.config.values.value(QStringLiteral("PKSTextItem/shown")).toBool());

    // Released while hidden: nothing to take out.
    p.bus.clear();
    // A second RELEASE still answers true but sends nothing, since the watermark is already out.
    EXPECT_TRUE(p.plugin->recv_msg("RELEASE", nullptr));
    EXPECT_TRUE(p.bus.messages().isEmpty());
    // Messages the plug-in does not know are answered with 0.
    EXPECT_EQ(p.plugin->recv_msg("NO_SUCH_MESSAGE", nullptr), 0);
}

TEST_F(LoadedPluginTest, InitReadsTextColourAndPlaceFromItsGroup) {
    // Every key but shown is set; init must build the picture from them, its size from the
    // rectangle and its text in red.
    p.config.values = {
        {QStringLiteral("PKSTextItem/text"), QStringLiteral("WM")},
        {QStringLiteral("PKSTextItem/color"), QStringLiteral("#ff0000")},
        {QStringLiteral("PKSTextItem/rect"), QRect(40, 30, 120, 40)},
        {QStringLiteral("PKSTextItem/clock"), false},
    };
    p.plugin->init();

    EXPECT_EQ(p.item->rectFromScene(), QRectF(40, 30, 120, 40));
    QImage* picture = p.item->image();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(120, 40));
    // More than 20 red pixels show the text was drawn in the configured colour; no white pixel
    // shows nothing of a white default is left.
    EXPECT_GT(Pixels::countInImage(*picture, QColor(255, 0, 0)), 20);
    EXPECT_EQ(Pixels::countInImage(*picture, QColor(255, 255, 255)), 0);

    // Back to the defaults for the other tests.
    p.config.values.clear();
    // Only the colour is put back; init then falls back to its defaults for the rest.
    p.config.values.insert(QStringLiteral("PKSTextItem/color"), QStringLiteral("#ffffff"));
    p.plugin->init();
}

TEST_F(LoadedPluginTest, AWatermarkLeftOnComesBackOnOnceTheEventLoopRuns) {
    const QString shownKey = QStringLiteral("PKSTextItem/shown");
    // Switching on through the button also writes shown as true to the config.
    buttonOf(p.plugin)->setChecked(true);
    EXPECT_TRUE(p.config.values.value(shownKey).toBool());
    // RELEASE keeps shown true while taking the watermark out, giving the state of a program that
    // ended with it on.
    p.plugin->recv_msg("RELEASE", nullptr);  // the program ends with it shown
    ASSERT_FALSE(buttonOf(p.plugin)->isChecked());
    p.bus.clear();
    p.payloads.clear();

    // The next start: nothing is sent from inside init(), while the host builds its windows.
    p.plugin->init();
    EXPECT_TRUE(p.bus.messages().isEmpty());
    EXPECT_FALSE(buttonOf(p.plugin)->isChecked());
    QCoreApplication::processEvents();
    EXPECT_EQ(p.bus.messages(), (QStringList{QStringLiteral("KSMixVideo ADD_ITEM"),
                                             QStringLiteral("TZGraphicsView ADD_ITEM")}));
    EXPECT_EQ(p.payloads, (QList<void*>{p.item, p.item}));
    EXPECT_TRUE(buttonOf(p.plugin)->isChecked());
    EXPECT_TRUE(menuEntry(p.plugin, QStringLiteral("显示水印"))->isChecked());

    // Switched off by the user: off at the next start too.
    buttonOf(p.plugin)->setChecked(false);
    // Switching off by hand writes shown as false, so the following init and event loop turn
    // nothing on.
    EXPECT_FALSE(p.config.values.value(shownKey).toBool());
    p.bus.clear();
    p.plugin->init();
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.bus.messages().isEmpty());
    EXPECT_FALSE(buttonOf(p.plugin)->isChecked());
}

// Installed by the store, the plug-in sits far from the program's lib/ folder; it still loads
// because the libraries it needs are already in the process under their sonames.
TEST_F(LoadedPluginTest, InstalledCopyLoadsOnlyBesideTheProgramsLibraries) {
    // Only inside the isolated folders of tests/isolate.sh: never the user's own data.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // Skipped unless both variables are set, so the copy is written only under the private data
    // folder.
    if (dataHome.isEmpty() || qEnvironmentVariableIsEmpty("KESTROVA_TEST_ROOT"))
        GTEST_SKIP() << "run through ctest (tests/isolate.sh) to get a private XDG_DATA_HOME";
    const QString folder = QDir(dataHome).filePath(QStringLiteral("Kestrova/plugins/PKSTextItem"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString installed = folder + QStringLiteral("/PKSTextItem.so");
    // A copy left by an earlier run is removed first, because QFile::copy does not overwrite an
    // existing file.
    QFile::remove(installed);
    ASSERT_TRUE(QFile::copy(QStringLiteral(PKS_TEXT_ITEM_SO), installed));

    QLibrary library(installed);
    // This process already holds the grips library from LoadedPlugin::get, so the installed copy's
    // dependency is met though it lies far from lib/.
    ASSERT_TRUE(library.load()) << qPrintable(library.errorString());
    auto factory = reinterpret_cast<GetPluginObjectFn>(library.resolve("get_plugin_object"));
    ASSERT_NE(factory, nullptr);
    // The copy's factory gives an object that is both IPlugin and IItem, like the built file's.
    IBase* copy = factory();
    EXPECT_NE(dynamic_cast<IPlugin*>(copy), nullptr);
    EXPECT_NE(dynamic_cast<IItem*>(copy), nullptr);

    // A process without them cannot load it: the soname reuse above is what made it work.
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without LD_LIBRARY_PATH and with no libraries loaded beforehand, the fresh interpreter has
    // only the default search paths.
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    python.setProcessEnvironment(env);
    // ctypes.CDLL raises when the load fails, so the interpreter exits non-zero and its stderr
    // carries the loader's message naming the missing library.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import ctypes, sys; ctypes.CDLL(sys.argv[1])"),
                  installed});
    // Up to two minutes for the interpreter to start and finish.
    ASSERT_TRUE(python.waitForFinished(120000));
    EXPECT_NE(python.exitCode(), 0);
    EXPECT_TRUE(python.readAllStandardError().contains("libGripItemBase.so"));
}

}  // namespace
