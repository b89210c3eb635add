/*
 * Tests Config as a key-value store kept in an INI file. Nothing is stored until setFilePath
 * chooses a file. Writes are held in memory and reach the disk later, when the file is switched or
 * the event loop runs. A read tells a key never written (a null QVariant) apart from a stored
 * empty text. The fixture pairs a fresh temporary folder with a Config, and tests switch to a
 * second file to force the first one out. A parameterised suite writes one value of each stored
 * kind, writes it out, reopens the file and reads it back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include "Config.h"
#include "ConfigTestFiles.h"

namespace {

// Members are destroyed in reverse order, so config goes before the folder it may still write
// into.
class ConfigStoreTest : public testing::Test {
protected:
    ConfigTestFiles files;
    Config config;
};

// Before any setFilePath, reads are null and writes are dropped: the value written here is not in
// a.ini once that file is chosen.
TEST_F(ConfigStoreTest, NothingIsStoredBeforeAFileIsChosen) {
    EXPECT_TRUE(config.read("X").isNull());
    EXPECT_FALSE(config.contains("X"));

    config.write("A/b", true);
    config.setFilePath(files.path("a.ini"));

    EXPECT_TRUE(config.read("A/b").isNull());
    EXPECT_FALSE(config.contains("A/b"));
}

TEST_F(ConfigStoreTest, KeyNeverWrittenReadsNullButAnEmptyTextDoesNot) {
    config.setFilePath(files.path("a.ini"));
    config.write("ControlBar/path", QString(""));

    const QVariant never = config.read("ControlBar/fps");
    EXPECT_TRUE(never.isNull());
    // isValid() being false means the QVariant holds no type at all, not merely an empty value.
    EXPECT_FALSE(never.isValid());
    EXPECT_FALSE(config.contains("ControlBar/fps"));

    // Callers apply their own default only on null; a stored empty text must survive a restart
    // as a value, not turn into "unset".
    config.setFilePath(files.path("b.ini"));
    // Going to b.ini first writes a.ini out, and coming back reads it from disk again, so the
    // empty text is checked after a round trip.
    config.setFilePath(files.path("a.ini"));
    EXPECT_TRUE(config.contains("ControlBar/path"));
    EXPECT_FALSE(config.read("ControlBar/path").isNull());
    EXPECT_EQ(config.read("ControlBar/path").toString(), QString(""));
}

// A null or empty key is ignored by write, read and contains alike.
TEST_F(ConfigStoreTest, NullOrEmptyKeyStoresNothing) {
    config.setFilePath(files.path("a.ini"));
    config.write(nullptr, 1);
    config.write("", 2);

    EXPECT_TRUE(config.read(nullptr).isNull());
    EXPECT_TRUE(config.read("").isNull());
    EXPECT_FALSE(config.contains(nullptr));
    // The switch writes a.ini out so its text can be searched; "=1" would show the write under the
    // null key.
    config.setFilePath(files.path("b.ini"));
    EXPECT_FALSE(files.contents("a.ini").contains("=1"));
}

// setFilePath(nullptr) and setTempPathFile(nullptr) leave the store on a.ini, so the later write
// still lands there.
TEST_F(ConfigStoreTest, NullPathOrNameKeepsTheCurrentFile) {
    config.setFilePath(files.path("a.ini"));
    config.write("A/b", 7);

    config.setFilePath(nullptr);
    config.setTempPathFile(nullptr);
    config.write("A/c", 8);
    EXPECT_EQ(config.read("A/b").toInt(), 7);

    config.setFilePath(files.path("b.ini"));
    const QByteArray written = files.contents("a.ini");
    EXPECT_TRUE(written.contains("b=7")) << written.constData();
    EXPECT_TRUE(written.contains("c=8")) << written.constData();
}

TEST_F(ConfigStoreTest, SecondFileHidesTheFirstFilesKeys) {
    config.setFilePath(files.path("first.ini"));
    config.write("A/b", true);

    // After the switch, the first file's keys are invisible: read is null and contains is false.
    config.setFilePath(files.path("second.ini"));
    EXPECT_TRUE(config.read("A/b").isNull());
    EXPECT_FALSE(config.contains("A/b"));
    config.write("C/d", 1);

    // Switching back finds what the switch wrote out, and nothing of the second file.
    config.setFilePath(files.path("first.ini"));
    EXPECT_TRUE(config.read("A/b").toBool());
    EXPECT_TRUE(config.read("C/d").isNull());
}

// A key without "/" goes to [General]. Deeper slashes stay in the key name and are written as a
// backslash, so "A/b/c" becomes "b\c=7" under [A].
TEST_F(ConfigStoreTest, SwitchingFilesWritesAPlainIniWithGroupsAsSections) {
    config.setFilePath(files.path("a.ini"));
    config.write("MiniMode", true);
    config.write("UPDATEWIDGET/cb_remind", false);
    config.write("SettingWidget/fps", 25);
    config.write("A/b/c", 7);
    // Right after the writes the file does not exist yet, because they are still held in memory.
    EXPECT_FALSE(files.exists("a.ini")) << "written out only later";

    config.setFilePath(files.path("b.ini"));

    const QString ini = QString::fromUtf8(files.contents("a.ini"));
    EXPECT_TRUE(ini.contains("[General]\nMiniMode=true\n")) << qPrintable(ini);
    EXPECT_TRUE(ini.contains("[UPDATEWIDGET]\ncb_remind=false\n")) << qPrintable(ini);
    EXPECT_TRUE(ini.contains("[SettingWidget]\nfps=25\n")) << qPrintable(ini);
    // Only the text before the first "/" names the section.
    EXPECT_TRUE(ini.contains("[A]\nb\\c=7\n")) << qPrintable(ini);
}

TEST_F(ConfigStoreTest, PendingWritesReachTheFileFromTheEventLoop) {
    // The exit sequence relies on the event loop, not on a switch, to write the final values.
    config.setFilePath(files.path("a.ini"));
    config.write("VoiceControl/micValue", 80);

    // One pass of the event loop is enough to write the pending value; this test never switches
    // files.
    QCoreApplication::processEvents();

    EXPECT_TRUE(files.contents("a.ini").contains("[VoiceControl]\nmicValue=80\n"));
}

// Overrides the virtual setFilePath to record each path it is given, "(null)" for nullptr, then
// forwards to Config. This shows whether setTempPathFile routes through it.
class ConfigWithPathProbe : public Config {
public:
    void setFilePath(const char* path) override {
        lastPath = path ? path : "(null)";
        Config::setFilePath(path);
    }
    QByteArray lastPath;
};

TEST(ConfigTempFileTest, TempFileGoesThroughSetFilePathIntoTheTempFolder) {
    ConfigWithPathProbe config;
    config.setTempPathFile("kestrova-temp.ini");
    const QString expected = QDir::tempPath() + "/kestrova-temp.ini";
    // setTempPathFile joins QDir::tempPath() and the name with "/" before handing the result to
    // setFilePath.
    EXPECT_EQ(QString::fromUtf8(config.lastPath), expected);

    config.write("A/b", 3);
    config.setFilePath(nullptr);  // the probe sees it; the store keeps its file
    config.write("A/c", 4);
    // Switching to another temp file writes the first one out. Both values sit under [A] because
    // the nullptr call did not change the store's file.
    config.setTempPathFile("kestrova-other.ini");

    QFile written(expected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("[A]\nb=3\nc=4\n")) << text.constData();
    // The system temp folder is shared and not cleaned by ConfigTestFiles, so the test deletes
    // both files itself.
    QFile::remove(expected);
    QFile::remove(QDir::tempPath() + "/kestrova-other.ini");
}

// One value of each kind the modules store, read back before and after a write-out.
struct StoredValue {
    // Used as the gtest case name, so each must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* key;
    QVariant value;
};

class ConfigValueTest : public testing::TestWithParam<StoredValue> {
protected:
    ConfigTestFiles files;
};

TEST_P(ConfigValueTest, ValueReadsBackBeforeAndAfterWriteOut) {
    const StoredValue& stored = GetParam();
    {
        // The scope ends before the reopen, and the reopened store expects to find the value in
        // a.ini once this one is gone.
        Config config;
        config.setFilePath(files.path("a.ini"));
        config.write(stored.key, stored.value);
        // Before the write-out the value comes back with its original type, so a direct comparison
        // works.
        EXPECT_EQ(config.read(stored.key), stored.value) << "before write-out";
        EXPECT_TRUE(config.contains(stored.key));
    }
    Config reopened;
    reopened.setFilePath(files.path("a.ini"));
    QVariant back = reopened.read(stored.key);
    // INI keeps plain values as text; callers convert with toBool()/toInt()/toString().
    ASSERT_TRUE(back.convert(stored.value.metaType())) << back.toString().toStdString();
    EXPECT_EQ(back, stored.value);
}

// The kinds cover Chinese keys and values, INI punctuation inside a text, a key with three
// slashes, and QRect, QSize and QPoint.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfigValueTest,
    testing::Values(StoredValue{"BoolInSection", "A/b", QVariant(true)},
                    StoredValue{"BoolFalse", "UPDATEWIDGET/cb_remind", QVariant(false)},
                    StoredValue{"BoolInGeneral", "MiniMode", QVariant(true)},
                    StoredValue{"Int", "SettingWidget/fps", QVariant(25)},
                    StoredValue{"NegativeInt", "VoiceControl/offset", QVariant(-3)},
                    StoredValue{"Text", "ControlBar/path", QVariant(QString("/home/user/Videos"))},
                    StoredValue{"TextWithIniSyntax", "A/t",
                                QVariant(QString("a=b;[c] \"d\", e\\f"))},
                    StoredValue{"ChineseValue", "SettingWidget/dir",
                                QVariant(QString::fromUtf8("/home/用户/视频"))},
                    StoredValue{"ChineseKey", "录制/名字", QVariant(QString::fromUtf8("屏幕录像"))},
                    StoredValue{"ChinesePluginName", "弹幕", QVariant(true)},
                    StoredValue{"Rect", "AreaItem/rect", QVariant(QRect(10, 20, 640, 480))},
                    StoredValue{"Size", "SettingWidget/size", QVariant(QSize(1920, 1080))},
                    StoredValue{"Point", "AreaItem/pos", QVariant(QPoint(-5, 7))},
                    StoredValue{"DeepKey", "A/b/c/d", QVariant(9)}),
    [](const testing::TestParamInfo<StoredValue>& info) { return info.param.name; });

}  // namespace
