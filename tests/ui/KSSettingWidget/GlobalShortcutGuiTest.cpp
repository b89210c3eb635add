// Global hot keys on a private Xvfb: key presses sent with xdotool, keys held by another X
// client, and the settings panel and hot-key dialog on top of them.

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "GlobalShortcut.h"
#include "HotKeySetDlg.h"
#include "RivalKeyGrabber.h"
#include "SettingPanelFixture.h"
#include "WaitUntil.h"

namespace {

// Sends key presses to the display through the XTEST extension, like a user typing.
bool pressKeys(const QString& keys) {
    // QProcess::execute blocks until xdotool exits, so the keys have reached the X server before
    // the test goes on; it gives true only on exit status 0, and false when xdotool cannot be
    // started or crashes.
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Gives "<missing>" when the file cannot be opened, so an absent file never compares equal to
// expected content, not even to empty content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each test gets its own RivalKeyGrabber, a second X client that can hold keys and read the
// modifier state; without a display every test stops in SetUp.
class GlobalShortcutTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_rival.connected()) << "no X display"; }
    RivalKeyGrabber m_rival;
};

// The plain F1 comes first: it must not count, since only Ctrl+F1 is registered.
TEST_F(GlobalShortcutTest, RegisteredKeyFiresWhenPressed) {
    GlobalShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+F1")), nullptr);
    ASSERT_TRUE(shortcut.isRegistered());
    int fired = 0;
    QObject::connect(&shortcut, &GlobalShortcut::activated, [&fired] { ++fired; });

    ASSERT_TRUE(pressKeys(QStringLiteral("F1")));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+F1")));
    // The first activation is awaited; the events processed after it would bring in a second one,
    // so the count of one proves the plain F1 fired nothing.
    ASSERT_TRUE(waitUntil([&] { return fired > 0; }));
    // The plain F1 before it was no activation: exactly one press counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
}

TEST_F(GlobalShortcutTest, FiresWithALockKeyOn) {
    GlobalShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+F1")), nullptr);
    ASSERT_TRUE(shortcut.isRegistered());
    int fired = 0;
    QObject::connect(&shortcut, &GlobalShortcut::activated, [&fired] { ++fired; });

    // Num Lock and Caps Lock change the modifier state the server reports, so a grab of Ctrl+F1
    // alone would miss these presses.
    const struct {
        const char* key;
        quint16 mask;
    } locks[] = {{"Num_Lock", kNumLockMask}, {"Caps_Lock", kCapsLockMask}};
    // Each lock is switched on, checked through the rival's view of the modifiers, used, and
    // switched off again, so later tests start with no lock on.
    for (const auto& lock : locks) {
        ASSERT_TRUE(pressKeys(QString::fromLatin1(lock.key)));
        EXPECT_TRUE(m_rival.modifierState() & lock.mask) << lock.key << " did not lock";
        const int before = fired;
        ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+F1")));
        // EXPECT rather than ASSERT, so the unlock below still runs when no activation came.
        EXPECT_TRUE(waitUntil([&] { return fired > before; })) << lock.key;
        ASSERT_TRUE(pressKeys(QString::fromLatin1(lock.key)));  // unlock again
        EXPECT_FALSE(m_rival.modifierState() & lock.mask) << lock.key;
    }
}

TEST_F(GlobalShortcutTest, KeyHeldByAnotherClientIsAConflict) {
    // The rival holds Ctrl+F2 first. setShortcut then fails and isRegistered is false, yet
    // shortcut() still gives the requested sequence.
    ASSERT_TRUE(m_rival.grab(keysymF(2), kControlMask));
    GlobalShortcut shortcut;
    EXPECT_FALSE(shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+F2"))));
    EXPECT_FALSE(shortcut.isRegistered());
    EXPECT_EQ(shortcut.shortcut(), QKeySequence(QStringLiteral("Ctrl+F2")));
    // The same key with another modifier is free.
    EXPECT_TRUE(shortcut.setShortcut(QKeySequence(QStringLiteral("Alt+F2"))));
}

// The shortcut grabs several variants of one key. When one of them is refused, those it already
// took must be let go.
TEST_F(GlobalShortcutTest, ARefusedGrabKeepsNoneOfItsVariants) {
    // The rival holds the key only together with Num Lock: the plain grab would succeed.
    ASSERT_TRUE(m_rival.grab(keysymF(7), kControlMask | kNumLockMask));
    GlobalShortcut shortcut;
    EXPECT_FALSE(shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+F7"))));
    RivalKeyGrabber third;
    // A third client can take plain Ctrl+F7 only if the refused shortcut let go of it.
    EXPECT_TRUE(third.grab(keysymF(7), kControlMask)) << "the plain grab was left behind";
}

TEST_F(GlobalShortcutTest, UnsetAndDestructionReleaseTheKey) {
    auto* shortcut = new GlobalShortcut(QKeySequence(QStringLiteral("Ctrl+F5")), nullptr);
    ASSERT_TRUE(shortcut->isRegistered());
    // The rival's grab serves as a probe: it fails while this program holds the key, and succeeds
    // once the key is free.
    EXPECT_FALSE(m_rival.grab(keysymF(5), kControlMask));
    EXPECT_TRUE(shortcut->setShortcut(QKeySequence()));
    EXPECT_TRUE(m_rival.grab(keysymF(5), kControlMask));

    ASSERT_TRUE(shortcut->setShortcut(QKeySequence(QStringLiteral("Ctrl+F6"))));
    // The Num Lock variant of Ctrl+F6 is held as well, and deleting the shortcut frees it.
    EXPECT_FALSE(m_rival.grab(keysymF(6), kControlMask | kNumLockMask));
    delete shortcut;
    EXPECT_TRUE(m_rival.grab(keysymF(6), kControlMask | kNumLockMask));
}

TEST_F(GlobalShortcutTest, TwoShortcutsOfThisProgramCannotShareAKey) {
    GlobalShortcut first(QKeySequence(QStringLiteral("Ctrl+F8")), nullptr);
    GlobalShortcut second;
    ASSERT_TRUE(first.isRegistered());
    EXPECT_FALSE(second.setShortcut(QKeySequence(QStringLiteral("Ctrl+F8"))));
    // Neither the refused attempt nor the clearing that follows may take Ctrl+F8 away from the
    // first shortcut.
    second.setShortcut(QKeySequence());
    EXPECT_TRUE(first.isRegistered());
    EXPECT_FALSE(m_rival.grab(keysymF(8), kControlMask)) << "the first one lost its key";
}

// With no file, the built-in keys Ctrl+F1 and Ctrl+F3 are used. The rival holds Ctrl+F3, so
// initLoad reports the refusal.
TEST_F(GlobalShortcutTest, RefusedBuiltInKeyIsReportedWithoutAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(m_rival.grab(keysymF(3), kControlMask));
    GXHotKeyMgr manager(dir.filePath(QStringLiteral("hotkey.cfg")));
    EXPECT_FALSE(manager.initLoad());
}

// The file's first line is the start key and the second the stop key. Alt+F4 is refused, so the
// stop key keeps its built-in value instead of Alt+F9.
TEST_F(GlobalShortcutTest, RefusedKeyFromTheFileIsReported) {
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("hotkey.cfg"));
    QFile file(cfg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Alt+F4\r\nAlt+F9\r\n");
    file.close();
    ASSERT_TRUE(m_rival.grab(keysymF(4), kAltMask));
    GXHotKeyMgr manager(cfg);
    EXPECT_FALSE(manager.initLoad());
    QKeySequence stop;
    manager.getShortCut(GSC_STOP, stop);
    EXPECT_EQ(stop, QKeySequence(QStringLiteral("Ctrl+F3"))) << "loading stops at the refusal";
}

class PanelHotKeyTest : public SettingPanelFixture {
protected:
    void SetUp() override {
        SettingPanelFixture::SetUp();
        ASSERT_TRUE(m_rival.connected()) << "no X display";
    }
    RivalKeyGrabber m_rival;
};

TEST_F(PanelHotKeyTest, PressedHotKeysReachTheControlBar) {
    MemoryConfig config;
    auto panel = makePanel(&config);
    m_bus.clear();
    // The bus is cleared after the panel is built, so only messages caused by the presses are
    // seen: Ctrl+F1 sends START_PAUSE to KSControlBar, and Ctrl+F3 sends STOP.
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+F1")));
    ASSERT_TRUE(waitUntil([&] { return !m_bus.sentTo("KSControlBar", "START_PAUSE").isEmpty(); }));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+F3")));
    ASSERT_TRUE(waitUntil([&] { return !m_bus.sentTo("KSControlBar", "STOP").isEmpty(); }));
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(PanelHotKeyTest, KeyHeldElsewhereShowsTheConflictMessageLater) {
    // The fixture's manager is dropped, and a new one is made after the rival has taken Ctrl+F1,
    // so the panel starts with a built-in key that is held elsewhere.
    m_hotKeys.reset();
    ASSERT_TRUE(m_rival.grab(keysymF(1), kControlMask));
    m_hotKeys = std::make_unique<GXHotKeyMgr>(m_dir.filePath(QStringLiteral("hotkey.cfg")));
    MemoryConfig config;
    auto panel = makePanel(&config);
    EXPECT_TRUE(m_boxes.isEmpty()) << "the message comes two seconds after start";
    ASSERT_TRUE(waitForBox());
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("快捷键冲突,请重新设置快捷键"));
    EXPECT_EQ(m_boxes[0].buttons, QStringList{QStringLiteral("确定")});
}

TEST_F(PanelHotKeyTest, DialogAsksAboutAKeyHeldElsewhere) {
    ASSERT_TRUE(m_rival.grab(keysymF(5), kAltMask));
    const QString cfg = m_hotKeys->cfgPath();
    // The dialog works on the fixture's manager; no file exists at its path yet, which the checks
    // below rely on.
    HotKeySetDlg dialog(nullptr, m_hotKeys.get());
    dialog.show();
    dialog.findChild<QComboBox*>("cbBox_start_Modifer")->setCurrentText(QStringLiteral("Alt"));
    dialog.findChild<QComboBox*>("cbBox_start_key")->setCurrentText(QStringLiteral("F5"));
    dialog.findChild<QComboBox*>("cbBox_stop_Modifer")->setCurrentText(QStringLiteral("Shift"));
    dialog.findChild<QComboBox*>("cbBox_stop_key")->setCurrentText(QStringLiteral("F10"));

    // "重新设置": nothing written, the dialog stays for another choice.
    int answer = 0;
    // Each request is recorded and answered with answer, which is captured by reference, so
    // setting it to 1 below changes the reply to the second click.
    SettingMessageBox::setPresenter([&](const SettingMessageBox::Request& r) {
        m_boxes.append(r);
        return answer;
    });
    dialog.findChild<QPushButton*>("btn_save")->click();
    // Only the refused Alt+F5 is asked about; Shift+F10 is free and raises no question.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].question);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("快捷键 'Alt+F5' 已经被占用,是否重新设置?"));
    EXPECT_EQ(m_boxes[0].buttons,
              (QStringList{QStringLiteral("重新设置"), QStringLiteral("我知道了")}));
    EXPECT_EQ(m_boxes[0].defaultButton, 0);
    EXPECT_EQ(m_boxes[0].escapeButton, 1);
    EXPECT_FALSE(QFile::exists(cfg));
    EXPECT_TRUE(dialog.isVisible());

    // "我知道了": the next key is saved and the refused one is written all the same.
    answer = 1;
    dialog.findChild<QPushButton*>("btn_save")->click();
    // Both lines are written with plain line feeds, the refused Alt+F5 among them, and the dialog
    // closes.
    EXPECT_EQ(readFile(cfg), QByteArray("Alt+F5\nShift+F10\n"));
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
