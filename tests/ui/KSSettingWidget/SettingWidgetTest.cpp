// The settings panel on Qt's offscreen platform: stored keys, published variables, fallbacks
// for bad stored values, the stream-address check, the offset text and the folder check.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimeEdit>

#include "ICommon.h"
#include "SettingPanelFixture.h"

namespace {

using SettingWidgetTest = SettingPanelFixture;

// Looks a child up by object name and type; when it is missing a non-fatal failure names the
// control and null is returned.
template <typename T>
T* control(SettingWidget& panel, const char* name) {
    T* found = panel.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Sets stored settings through the real file-backed store, reopens a copy of the file as a fresh
// start would, and checks each control shows what was set and what the file text holds.
TEST_F(SettingWidgetTest, StoredKeysSurviveARestartThroughTheRealStore) {
    IConfig* config = TestServices::realConfig();
    ASSERT_NE(config, nullptr) << "KESTROVA_APP_DIR must point at the built tree";
    const QString file = m_dir.filePath(QStringLiteral("Kestrova.ini"));
    config->setFilePath(file.toUtf8().constData());
    const QString folder = m_dir.filePath(QStringLiteral("rec"));
    // The folder is created so the stored path names a directory that exists.
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        auto panel = makePanel(config);
        control<QSpinBox>(*panel, "sp_fps")->setValue(25);
        control<QCheckBox>(*panel, "cb_mouse")->setChecked(true);
        control<QSpinBox>(*panel, "sp_delay")->setValue(7);
        control<QLineEdit>(*panel, "le_dir")->setText(folder);
        control<QComboBox>(*panel, "cb_format")->setCurrentIndex(1);
        control<QSpinBox>(*panel, "sp_bitrate")->setValue(1500);
        control<QCheckBox>(*panel, "cb_highquality")->setChecked(true);
        control<QComboBox>(*panel, "cb_destlevel")->setCurrentIndex(4);
        control<QLineEdit>(*panel, "le_url")->setText(QStringLiteral("rtmp://live.example/app"));
        control<QLineEdit>(*panel, "le_pwd")->setText(QStringLiteral("secret"));
        control<QDoubleSpinBox>(*panel, "doubleSpinBox_audio_speed")->setValue(-1.5);
        control<QComboBox>(*panel, "comboBox_frame_quality")->setCurrentIndex(3);
        control<QComboBox>(*panel, "cb_encode_level")->setCurrentIndex(5);
        // WRITE_CFG should answer 1; the block then ends, destroying the panel before the store is
        // used again.
        EXPECT_EQ(panel->recv_msg("WRITE_CFG", nullptr), 1);
    }
    // Switching files writes this one out. A copy under a new name is parsed afresh from its
    // text (the store's parser caches files it has seen), as at the next start of the program.
    const QString restarted = m_dir.filePath(QStringLiteral("restarted.ini"));
    config->setFilePath(m_dir.filePath(QStringLiteral("other.ini")).toUtf8().constData());
    ASSERT_TRUE(QFile::copy(file, restarted));
    // Values read back from the file come as text, as the fps check confirms, so the second panel
    // must accept string forms of numbers and booleans.
    config->setFilePath(restarted.toUtf8().constData());
    EXPECT_EQ(config->read("SettingWidget/fps").typeId(), QMetaType::QString);

    auto panel = makePanel(config);
    const QList<QPair<QString, QString>> expected = {
        {"sp_fps", "25"},
        {"cb_mouse", "true"},
        {"sp_delay", "7"},
        {"le_dir", folder},
        {"cb_format", "1"},
        {"sp_bitrate", "1500"},
        {"cb_highquality", "true"},
        {"cb_destlevel", "4"},
        {"le_url", "rtmp://live.example/app"},
        {"le_pwd", "secret"},
        {"doubleSpinBox_audio_speed", "-1.5"},
        {"comboBox_frame_quality", "3"},
        {"cb_encode_level", "5"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(controlValue(*panel, name), value) << qPrintable(name);
    // With cb_highquality checked the bitrate box is expected to be disabled.
    EXPECT_FALSE(control<QSpinBox>(*panel, "sp_bitrate")->isEnabled());

    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    // In the file the format appears as its combo index and the offset as the spin box's text.
    EXPECT_TRUE(text.contains("format=1\n")) << text.constData();
    EXPECT_TRUE(text.contains("audio_delay=-1.5\n")) << text.constData();
    EXPECT_FALSE(text.contains("isTimer")) << "the timer switch is not stored";
    EXPECT_FALSE(text.contains("fileName")) << "the file name is not stored";
}

// Sets every control, sends READY_DATA, then checks each published global variable's type and
// value, and the forms that went into the store.
TEST_F(SettingWidgetTest, ReadyDataWritesAndPublishesEveryVariable) {
    MemoryConfig config;
    auto panel = makePanel(&config);
    control<QSpinBox>(*panel, "sp_fps")->setValue(15);
    control<QCheckBox>(*panel, "cb_mouse")->setChecked(true);
    control<QSpinBox>(*panel, "sp_delay")->setValue(5);
    control<QCheckBox>(*panel, "cb_timer")->setChecked(true);
    // One hour on te_time is expected to publish timerCount as -3600, the number of seconds
    // negated.
    control<QTimeEdit>(*panel, "te_time")->setTime(QTime(1, 0, 0));
    control<QLineEdit>(*panel, "le_dir")->setText(m_dir.path());
    control<QLineEdit>(*panel, "le_filename")->setText(QStringLiteral("clip"));
    control<QSpinBox>(*panel, "sp_bitrate")->setValue(800);
    control<QComboBox>(*panel, "cb_destlevel")->setCurrentIndex(2);
    control<QLineEdit>(*panel, "le_url")->setText(QStringLiteral("rtmp://a.example/b"));
    control<QLineEdit>(*panel, "le_pwd")->setText(QStringLiteral("k"));
    control<QComboBox>(*panel, "cb_format")->setCurrentIndex(1);
    control<QDoubleSpinBox>(*panel, "doubleSpinBox_audio_speed")->setValue(0.5);
    control<QComboBox>(*panel, "comboBox_frame_quality")->setCurrentIndex(2);
    control<QComboBox>(*panel, "cb_encode_level")->setCurrentIndex(4);

    EXPECT_EQ(panel->recv_msg("READY_DATA", nullptr), 1);

    // Published forms can differ from stored ones: format index 1 goes out as the text .mp4,
    // audio_delay as the box's text, isArea as false although never touched.
    const struct {
        const char* name;
        QMetaType::Type type;
        QVariant value;
    } published[] = {
        {"SettingWidget/fps", QMetaType::Int, 15},
        {"SettingWidget/isMouse", QMetaType::Bool, true},
        {"SettingWidget/isArea", QMetaType::Bool, false},
        {"SettingWidget/delay", QMetaType::Int, 5},
        {"SettingWidget/isTimer", QMetaType::Bool, true},
        {"SettingWidget/timerCount", QMetaType::Int, -3600},
        {"SettingWidget/dir", QMetaType::QString, m_dir.path()},
        {"SettingWidget/fileName", QMetaType::QString, QStringLiteral("clip")},
        {"SettingWidget/bitrate", QMetaType::Int, 800},
        {"SettingWidget/highquality", QMetaType::Bool, false},
        {"SettingWidget/destlevel", QMetaType::Int, 2},
        {"SettingWidget/url", QMetaType::QString, QStringLiteral("rtmp://a.example/b")},
        {"SettingWidget/pwd", QMetaType::QString, QStringLiteral("k")},
        {"SettingWidget/format", QMetaType::QString, QStringLiteral(".mp4")},
        {"SettingWidget/audio_delay", QMetaType::QString, QStringLiteral("0.5")},
        {"SettingWidget/frame_quality", QMetaType::Int, 2},
        {"SettingWidget/encode_level", QMetaType::Int, 4},
    };
    // typeId is checked separately because QVariant equality alone could accept a value of another
    // type that converts to the same one.
    for (const auto& variable : published) {
        const QVariant value = m_common->globalVar(variable.name);
        EXPECT_EQ(value.typeId(), variable.type) << variable.name;
        EXPECT_EQ(value, variable.value) << variable.name;
    }
    // Stored in its stored form: the format by index, the offset as the box's text.
    EXPECT_EQ(config.values.value("SettingWidget/format"), QVariant(1));
    EXPECT_EQ(config.values.value("SettingWidget/audio_delay"), QVariant(QStringLiteral("0.5")));
    // fps is stored as an int, unlike the text forms of format's published value and the offset.
    EXPECT_EQ(config.values.value("SettingWidget/fps"), QVariant(15));

    // A zero time is expected to publish 0.
    control<QTimeEdit>(*panel, "te_time")->setTime(QTime(0, 0, 0));
    panel->recv_msg("READY_DATA", nullptr);
    EXPECT_EQ(m_common->globalVar("SettingWidget/timerCount"), QVariant(0));
}

// A stored value planted in the store and the value its control shows after init.
struct StoredCase {
    // Key planted in the store before the panel is made.
    const char* key;
    QVariant stored;
    const char* control;
    // The text controlValue should return after init.
    QString shown;
};

// gtest uses this to name each parameter in test output as key=value instead of dumping its bytes.
void PrintTo(const StoredCase& c, std::ostream* out) {
    *out << c.key << "=" << c.stored.toString().toStdString();
}

// Each parameter runs with its own fixture, store and panel.
class StoredValueFallbackTest : public SettingPanelFixture,
                                public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValueFallbackTest, ControlShows) {
    const StoredCase& c = GetParam();
    MemoryConfig config;
    // Only this one key is present, so every other control starts from its defaults.
    config.values.insert(c.key, c.stored);
    auto panel = makePanel(&config);
    // The text <home> is compared against the user's home folder, known only at run time.
    const QString shown = c.shown == "<home>" ? QDir::homePath() : c.shown;
    EXPECT_EQ(controlValue(*panel, QString::fromLatin1(c.control)), shown);
}

INSTANTIATE_TEST_SUITE_P(
    StoredValues, StoredValueFallbackTest,
    ::testing::Values(
        // Good values are applied, also in the text form an INI file gives back.
        StoredCase{"SettingWidget/fps", QStringLiteral("25"), "sp_fps", "25"},
        StoredCase{"SettingWidget/fps", 60, "sp_fps", "60"},
        StoredCase{"SettingWidget/format", QStringLiteral("1"), "cb_format", "1"},
        StoredCase{"SettingWidget/audio_delay", QStringLiteral("-1.5"), "doubleSpinBox_audio_speed",
                   "-1.5"},
        StoredCase{"SettingWidget/isMouse", QStringLiteral("true"), "cb_mouse", "true"},
        StoredCase{"SettingWidget/encode_level", 0, "cb_encode_level", "0"},
        // Bad ones leave the control's initial value.
        StoredCase{"SettingWidget/fps", 61, "sp_fps", "10"},
        StoredCase{"SettingWidget/fps", 100, "sp_fps", "10"},
        StoredCase{"SettingWidget/fps", 4, "sp_fps", "10"},
        StoredCase{"SettingWidget/fps", QStringLiteral("fast"), "sp_fps", "10"},
        StoredCase{"SettingWidget/delay", 0, "sp_delay", "3"},
        StoredCase{"SettingWidget/bitrate", 5000, "sp_bitrate", "600"},
        StoredCase{"SettingWidget/format", 2, "cb_format", "0"},
        StoredCase{"SettingWidget/format", -1, "cb_format", "0"},
        StoredCase{"SettingWidget/format", QStringLiteral(".mp4"), "cb_format", "0"},
        StoredCase{"SettingWidget/destlevel", 6, "cb_destlevel", "0"},
        StoredCase{"SettingWidget/frame_quality", 6, "comboBox_frame_quality", "0"},
        StoredCase{"SettingWidget/encode_level", -1, "cb_encode_level", "1"},
        StoredCase{"SettingWidget/encode_level", 6, "cb_encode_level", "1"},
        StoredCase{"SettingWidget/audio_delay", QStringLiteral("abc"), "doubleSpinBox_audio_speed",
                   "0.0"},
        StoredCase{"SettingWidget/audio_delay", QStringLiteral("9.5"), "doubleSpinBox_audio_speed",
                   "0.0"},
        StoredCase{"SettingWidget/audio_delay", QStringLiteral("nan"), "doubleSpinBox_audio_speed",
                   "0.0"},
        StoredCase{"SettingWidget/isMouse", QStringLiteral("maybe"), "cb_mouse", "false"},
        StoredCase{"SettingWidget/url", QString(), "le_url", "rtmp://"},
        StoredCase{"SettingWidget/dir", QString(), "le_dir", "<home>"}));

// accepted is the answer CHECK_RTMP_ADDR should give, 1 for true and 0 for false.
struct AddressCase {
    const char* url;
    bool accepted;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '"' << c.url << '"';
}

class RtmpAddressCheckTest : public SettingPanelFixture,
                             public ::testing::WithParamInterface<AddressCase> {};

// Sets an address through LOCAL_RTMP_URL with a QString payload, then expects the key field
// cleared and CHECK_RTMP_ADDR to answer by the case.
TEST_P(RtmpAddressCheckTest, Answer) {
    MemoryConfig config;
    auto panel = makePanel(&config);
    // A key is planted first so its clearing by the new address can be seen.
    control<QLineEdit>(*panel, "le_pwd")->setText(QStringLiteral("old key"));
    QString url = QString::fromUtf8(GetParam().url);
    EXPECT_EQ(panel->recv_msg("LOCAL_RTMP_URL", &url), 1);
    EXPECT_EQ(controlValue(*panel, "le_pwd"), QString()) << "a new address drops the old key";
    EXPECT_EQ(panel->recv_msg("CHECK_RTMP_ADDR", nullptr), GetParam().accepted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RtmpAddressCheckTest,
    ::testing::Values(AddressCase{"rtmp://", false}, AddressCase{"rtmp://ab", false},
                      AddressCase{"rtmp://abc", true}, AddressCase{"RTMP://abcdef", false},
                      AddressCase{" rtmp://abcdef", false},
                      AddressCase{"http://example.com/live", false}, AddressCase{"", false},
                      AddressCase{"rtmp://live.example.com/app", true}));

// Each offset change should update the info label and send exactly one AUDIO_DELAY to KSEncode
// carrying the new value.
TEST_F(SettingWidgetTest, OffsetChangesShowTheirTextAndReachTheEncoder) {
    MemoryConfig config;
    auto panel = makePanel(&config);
    auto* box = control<QDoubleSpinBox>(*panel, "doubleSpinBox_audio_speed");
    auto* info = control<QLabel>(*panel, "label_audio_speed_info");
    // Zero empties the label; 5.0 shows as 5, so no trailing zeros are printed; positive and
    // negative offsets get different wording.
    const struct {
        double value;
        QString text;
    } cases[] = {{0.5, QStringLiteral(" (声音提前 0.5 秒)")},
                 {-1.5, QStringLiteral(" (声音延迟 -1.5 秒)")},
                 {0.0, QString()},
                 {5.0, QStringLiteral(" (声音提前 5 秒)")}};
    for (const auto& c : cases) {
        // Cleared each round so only this change's messages are counted.
        m_bus.clear();
        // Each value differs from the one before, starting from the initial 0.0, so every setValue
        // is a real change; repeating a value would emit nothing.
        box->setValue(c.value);
        EXPECT_EQ(info->text(), c.text) << c.value;
        const auto sent = m_bus.sentTo("KSEncode", "AUDIO_DELAY");
        ASSERT_EQ(sent.size(), 1) << c.value;
        EXPECT_DOUBLE_EQ(sent[0].value, c.value);
    }
}

// The start and stop slots should each send one request to KSControlBar, in that order;
// hotKeyActive(2) should add none, since two messages are all.
TEST_F(SettingWidgetTest, HotKeysBecomeControlBarRequests) {
    MemoryConfig config;
    auto panel = makePanel(&config);
    // Cleared after makePanel so whatever init sent is not counted.
    m_bus.clear();
    m_hotKeys->slot_start();
    m_hotKeys->slot_stop();
    emit m_hotKeys->hotKeyActive(2);
    ASSERT_EQ(m_bus.sent().size(), 2);
    EXPECT_EQ(m_bus.sent().value(0).target, "KSControlBar");
    EXPECT_EQ(m_bus.sent().value(0).message, "START_PAUSE");
    EXPECT_EQ(m_bus.sent().value(1).target, "KSControlBar");
    EXPECT_EQ(m_bus.sent().value(1).message, "STOP");
}

// A stored true for isArea is ignored: the box stays unchecked and disabled, no SWITCH_AREO
// reaches TZMain, and WRITE_CFG stores false over it.
TEST_F(SettingWidgetTest, GlassSwitchStaysOffWhateverWasStored) {
    MemoryConfig config;
    config.values.insert("SettingWidget/isArea", true);
    auto panel = makePanel(&config);
    auto* glass = control<QCheckBox>(*panel, "cb_area");
    EXPECT_FALSE(glass->isChecked());
    EXPECT_FALSE(glass->isEnabled());
    EXPECT_TRUE(m_bus.sentTo("TZMain", "SWITCH_AREO").isEmpty());
    panel->recv_msg("WRITE_CFG", nullptr);
    EXPECT_EQ(config.values.value("SettingWidget/isArea"), QVariant(false));
}

TEST_F(SettingWidgetTest, FileNameMessageAndUnknownMessages) {
    MemoryConfig config;
    auto panel = makePanel(&config);
    auto* name = control<QLineEdit>(*panel, "le_filename");
    name->setText(QStringLiteral("old"));
    // UPDATE_FILE_NAME should replace the text with a generated name: TZ~, digit groups 4.2.2, ~,
    // then 2.4 digits.
    EXPECT_EQ(panel->recv_msg("UPDATE_FILE_NAME", nullptr), 1);
    const QRegularExpression pattern(
        QStringLiteral("^TZ~\\d{4}\\.\\d{2}\\.\\d{2}~\\d{2}\\.\\d{4}$"));
    EXPECT_TRUE(pattern.match(name->text()).hasMatch()) << qPrintable(name->text());
    // PLUGIN_PATH, a null message and LOCAL_RTMP_URL without a payload answer 0 without crashing,
    // while SKIN_MANAGER answers 1.
    EXPECT_EQ(panel->recv_msg("PLUGIN_PATH", nullptr), 0);
    EXPECT_EQ(panel->recv_msg(nullptr, nullptr), 0);
    EXPECT_EQ(panel->recv_msg("LOCAL_RTMP_URL", nullptr), 0);
    EXPECT_EQ(panel->recv_msg("SKIN_MANAGER", nullptr), 1);
}

// checkReadWrite returns false and shows one box per failure: one text for a folder that does not
// exist, another that names the path for one that exists but refuses new files.
TEST_F(SettingWidgetTest, FolderCheckReportsAMissingOrUnwritableFolder) {
    MemoryConfig config;
    auto panel = makePanel(&config);
    EXPECT_FALSE(panel->checkReadWrite(m_dir.filePath(QStringLiteral("missing"))));
    // Exactly one box, with a single button, is expected for the missing folder.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("存储路径无效, 请重新选择 '文件夹' 路径!"));
    EXPECT_EQ(m_boxes[0].buttons, QStringList{QStringLiteral("确定")});

    // /proc refuses new files even to root.
    EXPECT_FALSE(panel->checkReadWrite(QStringLiteral("/proc")));
    ASSERT_EQ(m_boxes.size(), 2);
    EXPECT_EQ(m_boxes[1].text,
              QStringLiteral("当前路径没有读写权限,请以管理员权限运行软件 \n /proc"));
}

// A writable folder passes without a box, leaves the user's 1.txt as it was and leaves no new
// entry behind.
TEST_F(SettingWidgetTest, FolderCheckLeavesTheUsersFilesAlone) {
    MemoryConfig config;
    auto panel = makePanel(&config);
    QFile mine(m_dir.filePath(QStringLiteral("1.txt")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("notes of the user");
    mine.close();
    // Hidden entries are listed too, so a leftover hidden probe file would also change the list.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    EXPECT_TRUE(panel->checkReadWrite(m_dir.path()));
    EXPECT_TRUE(m_boxes.isEmpty());
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("notes of the user"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

// A stored folder that no longer exists is reported only after init has returned, so the test runs
// the event loop until the box arrives.
TEST_F(SettingWidgetTest, StoredFolderThatVanishedIsReportedAfterStart) {
    MemoryConfig config;
    config.values.insert("SettingWidget/dir", m_dir.filePath(QStringLiteral("gone")));
    auto panel = makePanel(&config);
    EXPECT_TRUE(m_boxes.isEmpty()) << "the check runs later, not inside init";
    ASSERT_TRUE(waitForBox());
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("存储路径无效, 请重新选择 '文件夹' 路径!"));
}

}  // namespace
