// The hot-key manager's file and the hot-key dialog on Qt's offscreen platform, where no
// display can refuse a key.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "HotKeySetDlg.h"
#include "gx_hotkeymgr.h"

namespace {

// PortableText gives the English modifier names whatever the locale; an empty sequence gives an
// empty string.
QString shortcutText(const GXHotKeyMgr& manager, GSC index) {
    QKeySequence sequence;
    manager.getShortCut(index, sequence);
    return sequence.toString(QKeySequence::PortableText);
}

// The QFile destructor closes and flushes the file before the manager reads it. The ASSERT here
// leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each test gets a fresh temporary directory. cfg() only names the file; the file is not created
// until a test writes it.
class HotKeyCfgTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString cfg() const { return m_dir.filePath(QStringLiteral("hotkey.cfg")); }
};

TEST_F(HotKeyCfgTest, WithoutAFileTheBuiltInKeysHold) {
    GXHotKeyMgr manager(cfg());
    EXPECT_TRUE(manager.initLoad());
    EXPECT_EQ(shortcutText(manager, GSC_START_PAUSE), QStringLiteral("Ctrl+F1"));
    EXPECT_EQ(shortcutText(manager, GSC_STOP), QStringLiteral("Ctrl+F3"));
}

// One file content with its expected initLoad result and the start and stop keys, in PortableText,
// that follow from it.
struct FileCase {
    const char* what;
    QByteArray content;
    bool loaded;
    QString start;
    QString stop;
};

// gtest prints the case by its description instead of dumping the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.what;
}

class HotKeyFileTest : public HotKeyCfgTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(HotKeyFileTest, Loads) {
    const FileCase& c = GetParam();
    writeFile(cfg(), c.content);
    GXHotKeyMgr manager(cfg());
    EXPECT_EQ(manager.initLoad(), c.loaded);
    EXPECT_EQ(shortcutText(manager, GSC_START_PAUSE), c.start);
    EXPECT_EQ(shortcutText(manager, GSC_STOP), c.stop);
}

// Trailing blanks and carriage returns are dropped before parsing. A missing line keeps the
// built-in key, and an empty file keeps both. A refused first line leaves the stop key at Ctrl+F3,
// because loading goes no further.
INSTANTIATE_TEST_SUITE_P(
    Files, HotKeyFileTest,
    ::testing::Values(
        FileCase{"line feeds", "Alt+F5\nShift+F6\n", true, "Alt+F5", "Shift+F6"},
        FileCase{"CRLF", "Alt+F5\r\nShift+F6\r\n", true, "Alt+F5", "Shift+F6"},
        FileCase{"blanks", "  Alt+F5 \t\nShift+F6   \n", true, "Alt+F5", "Shift+F6"},
        FileCase{"one line", "Alt+F5\n", true, "Alt+F5", "Ctrl+F3"},
        FileCase{"no final line end", "Alt+F5\nShift+F6", true, "Alt+F5", "Shift+F6"},
        FileCase{"empty file", "", true, "Ctrl+F1", "Ctrl+F3"},
        FileCase{"two modifiers", "Ctrl+Alt+F4\nF12\n", true, "Ctrl+Alt+F4", "F12"},
        // A line that names no key cannot be registered: reported, the rest keeps its keys.
        FileCase{"garbage first", "not a key\nShift+F6\n", false, "", "Ctrl+F3"},
        FileCase{"chord", "Ctrl+F1, F2\nShift+F6\n", false, "Ctrl+F1, F2", "Ctrl+F3"}));

// The inner scope ends the first manager. Its destructor writes the later Shift+F2 to the file,
// and a new manager reads it back.
TEST_F(HotKeyCfgTest, SavedKeysComeBackAfterARestart) {
    {
        GXHotKeyMgr manager(cfg());
        EXPECT_TRUE(manager.setShortCut(GSC_START_PAUSE, QKeySequence(QStringLiteral("Alt+F7"))));
        EXPECT_TRUE(manager.setShortCut(GSC_STOP, QKeySequence(QStringLiteral("Ctrl+Shift+F9"))));
        EXPECT_TRUE(manager.exportToCfg());
        EXPECT_EQ(readFile(cfg()), QByteArray("Alt+F7\nCtrl+Shift+F9\n"));
        EXPECT_TRUE(manager.setShortCut(GSC_STOP, QKeySequence(QStringLiteral("Shift+F2"))));
    }  // the destructor saves too
    EXPECT_EQ(readFile(cfg()), QByteArray("Alt+F7\nShift+F2\n"));
    GXHotKeyMgr restarted(cfg());
    EXPECT_TRUE(restarted.initLoad());
    EXPECT_EQ(shortcutText(restarted, GSC_START_PAUSE), QStringLiteral("Alt+F7"));
    EXPECT_EQ(shortcutText(restarted, GSC_STOP), QStringLiteral("Shift+F2"));
}

TEST_F(HotKeyCfgTest, AFileThatCannotBeWrittenIsReported) {
    // Nothing can be created under /proc, so the file cannot be opened for writing and exportToCfg
    // returns false.
    GXHotKeyMgr manager(QStringLiteral("/proc/kestrova/hotkey.cfg"));
    EXPECT_FALSE(manager.exportToCfg());
}

TEST_F(HotKeyCfgTest, IndexOutsideTheHotKeysIsRefused) {
    GXHotKeyMgr manager(cfg());
    // Indices outside the hot keys are refused by setShortCut. getShortCut clears its output for
    // them, which is why F9 is put in first.
    EXPECT_FALSE(manager.setShortCut(static_cast<GSC>(2), QKeySequence(QStringLiteral("F4"))));
    QKeySequence sequence(QStringLiteral("F9"));
    manager.getShortCut(static_cast<GSC>(-1), sequence);
    EXPECT_TRUE(sequence.isEmpty());
}

class HotKeyDialogTest : public HotKeyCfgTest {
protected:
    // A missing child is recorded as a failure that names it, and null is returned.
    template <typename T>
    static T* child(HotKeySetDlg& dialog, const char* name) {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

// Ctrl+Alt+F4 appears as Ctrl, the first modifier that matches. The cleared stop key leaves both
// of its boxes at index 0.
TEST_F(HotKeyDialogTest, ShowsTheFirstMatchingModifierAndKey) {
    GXHotKeyMgr manager(cfg());
    manager.setShortCut(GSC_START_PAUSE, QKeySequence(QStringLiteral("Ctrl+Alt+F4")));
    manager.setShortCut(GSC_STOP, QKeySequence());
    HotKeySetDlg dialog(nullptr, &manager);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("HotKeyDlg"));
    EXPECT_EQ(child<QComboBox>(dialog, "cbBox_start_Modifer")->currentText(), "Ctrl");
    EXPECT_EQ(child<QComboBox>(dialog, "cbBox_start_key")->currentText(), "F4");
    EXPECT_EQ(child<QComboBox>(dialog, "cbBox_stop_Modifer")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(dialog, "cbBox_stop_key")->currentIndex(), 0);
}

TEST_F(HotKeyDialogTest, SavingRegistersWritesAndCloses) {
    GXHotKeyMgr manager(cfg());
    HotKeySetDlg dialog(nullptr, &manager);
    dialog.show();
    // Index 0 of a modifier box is the empty modifier, so the start key is saved as plain F5.
    child<QComboBox>(dialog, "cbBox_start_Modifer")->setCurrentIndex(0);  // empty modifier
    child<QComboBox>(dialog, "cbBox_start_key")->setCurrentText(QStringLiteral("F5"));
    child<QComboBox>(dialog, "cbBox_stop_Modifer")->setCurrentText(QStringLiteral("Shift"));
    child<QComboBox>(dialog, "cbBox_stop_key")->setCurrentText(QStringLiteral("F8"));
    child<QPushButton>(dialog, "btn_save")->click();
    EXPECT_EQ(shortcutText(manager, GSC_START_PAUSE), QStringLiteral("F5"));
    EXPECT_EQ(shortcutText(manager, GSC_STOP), QStringLiteral("Shift+F8"));
    EXPECT_EQ(readFile(cfg()), QByteArray("F5\nShift+F8\n"));
    EXPECT_FALSE(dialog.isVisible());
}

// The default button only sets the boxes to Ctrl+F1 and Ctrl+F2. Cancel then closes the dialog
// without registering anything or writing a file.
TEST_F(HotKeyDialogTest, DefaultsAreOnlyChosenAndCancelSavesNothing) {
    GXHotKeyMgr manager(cfg());
    manager.setShortCut(GSC_START_PAUSE, QKeySequence(QStringLiteral("Alt+F9")));
    HotKeySetDlg dialog(nullptr, &manager);
    dialog.show();
    child<QPushButton>(dialog, "btn_default")->click();
    EXPECT_EQ(child<QComboBox>(dialog, "cbBox_start_Modifer")->currentText(), "Ctrl");
    EXPECT_EQ(child<QComboBox>(dialog, "cbBox_start_key")->currentText(), "F1");
    EXPECT_EQ(child<QComboBox>(dialog, "cbBox_stop_Modifer")->currentText(), "Ctrl");
    EXPECT_EQ(child<QComboBox>(dialog, "cbBox_stop_key")->currentText(), "F2");
    child<QPushButton>(dialog, "btn_cancel")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(shortcutText(manager, GSC_START_PAUSE), QStringLiteral("Alt+F9"));
    EXPECT_FALSE(QFile::exists(cfg()));
}

}  // namespace
