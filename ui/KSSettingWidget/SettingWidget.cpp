/*
 * Runs the settings panel. The constructor builds and wires the controls. init() then sets
 * fallback values, loads the stored ones and starts the hot keys, and from then on the host drives
 * the panel through recv_msg. Settings move three ways: read_cfg copies stored values into the
 * controls, write_cfg copies them back (on WRITE_CFG, on READY_DATA and on destruction), and
 * ready_data also publishes them as global variables. Each read or write restarts one single-shot
 * timer whose timeout checks the save folder. Hot-key presses, from the key manager or from the
 * desktop portal on Wayland, become START_PAUSE or STOP messages to KSControlBar.
 */
#include "SettingWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrl>
#include <cstdio>

#include "AudioOffsetText.h"
#include "HotKeySetDlg.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "ISkinManager.h"
#include "PortalShortcuts.h"
#include "RtmpAddress.h"
#include "SaveFolderCheck.h"
#include "SettingMessageBox.h"
#include "StoredValue.h"
#include "Ui_SettingWidget.h"
#include "gx_hotkeymgr.h"

namespace {

// Counted from the last read_cfg or write_cfg, not the first.
constexpr int kSavePathCheckDelayMs = 2000;
// Used only when initLoad fails in init().
constexpr int kConflictMessageDelayMs = 2000;
// Default file name format: the literal prefix, the dotted date between tildes, then the hour, a
// dot, and minutes and seconds run together with no separator.
const QString kFileNameFormat = QStringLiteral("TZ~yyyy.MM.dd~hh.mmss");

// An index into a combo box's items.
bool applyIndex(const QVariant& stored, QComboBox* box) {
    int index = 0;
    // Accepts 0 through count-1. A combo with six items takes stored 0 to 5 and refuses 6. An
    // empty combo gives a maximum of -1 and refuses everything. On refusal the box keeps its
    // current item.
    if (!StoredValue::toInt(stored, 0, box->count() - 1, index))
        return false;
    box->setCurrentIndex(index);
    return true;
}

// Uses the spin box's own limits. For example, sp_delay (1 to 99) refuses a stored 0 and keeps its
// value instead of clamping it to 1.
bool applyInt(const QVariant& stored, QSpinBox* box) {
    int value = 0;
    if (!StoredValue::toInt(stored, box->minimum(), box->maximum(), value))
        return false;
    box->setValue(value);
    return true;
}

// Only true/false or 1/0 change the box; anything else leaves its state as it was.
bool applyBool(const QVariant& stored, QCheckBox* box) {
    bool checked = false;
    if (!StoredValue::toBool(stored, checked))
        return false;
    box->setChecked(checked);
    return true;
}

}  // namespace

// connectControls must follow setupUi, because every m_ui pointer is null until setupUi fills it.
SettingWidget::SettingWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui_SettingWidget) {
    setWindowFlags(windowFlags() | Qt::Sheet);
    m_ui->setupUi(this);
    setWindowTitle(tr("设置"));
    // Single-shot, so a start() during the delay pushes the one pending check back instead of
    // adding a second one.
    m_savePathCheck.setSingleShot(true);
    m_savePathCheck.setInterval(kSavePathCheckDelayMs);
    connect(&m_savePathCheck, &QTimer::timeout, this, &SettingWidget::slot_checkSavePath);
    connectControls();
}

// Stores the controls once more when a store is set, and removes every connection from the hot-key
// manager to this panel. The manager is not deleted here.
SettingWidget::~SettingWidget() {
    write_cfg();
    if (m_hotKeys)
        disconnect(m_hotKeys, nullptr, this, nullptr);
    // m_ui only points at child widgets that the panel owns, so this frees the pointer struct, not
    // the controls.
    delete m_ui;
}

void SettingWidget::connectControls() {
    // Uses clicked, not toggled. setChecked in read_cfg and init sends nothing to TZMain; only a
    // user's click does.
    connect(m_ui->cb_area, &QCheckBox::clicked, this, &SettingWidget::on_cb_area_clicked);
    connect(m_ui->doubleSpinBox_audio_speed, &QDoubleSpinBox::valueChanged, this,
            &SettingWidget::on_doubleSpinBox_audio_speed_valueChanged);
    connect(m_ui->tb_dirOpen, &QToolButton::clicked, this, &SettingWidget::on_tb_dirOpen_clicked);
    connect(m_ui->tb_gotoDir, &QToolButton::clicked, this, &SettingWidget::on_tb_gotoDir_clicked);
    connect(m_ui->tb_hotkey, &QToolButton::clicked, this, &SettingWidget::on_tb_hotkey_clicked);
    // Both links fire on every change, including one made by read_cfg. te_time is usable only
    // while a timed length is on, and sp_bitrate only while original quality is off.
    connect(m_ui->cb_timer, &QCheckBox::toggled, m_ui->te_time, &QWidget::setEnabled);
    connect(m_ui->cb_highquality, &QCheckBox::toggled, m_ui->sp_bitrate, &QWidget::setDisabled);
}

// Order matters. The home folder and a fresh file name come first as fallbacks. read_cfg then
// replaces the folder only with a non-empty stored one. The area switch is forced off after
// read_cfg, so a stored true cannot turn it back on.
void SettingWidget::init() {
    m_ui->le_dir->setText(QDir::homePath());
    updateFileName();
    read_cfg();

    // This platform has no desktop glass: the switch stays off and cannot be turned on, so no
    // state is sent to the main object at start.
    m_ui->cb_area->setChecked(false);
    m_ui->cb_area->setEnabled(false);

    // A manager set through setHotKeyManager is kept as it is. Only the shared instance gets a
    // config path: the app data folder plus /hotkey.cfg, and only when m_common is set.
    if (!m_hotKeys) {
        m_hotKeys = GXHotKeyMgr::instance();
        if (m_common)
            m_hotKeys->setCfgPath(QString::fromStdString(m_common->getAppDataPath()) +
                                  QStringLiteral("/hotkey.cfg"));
    }
    // UniqueConnection stops a second init() from connecting twice, which would send each hot key
    // to the control bar twice.
    connect(m_hotKeys, &GXHotKeyMgr::hotKeyActive, this, &SettingWidget::slot_hotKeyActive,
            Qt::UniqueConnection);
    // A failed load shows the conflict message after two seconds. The host's delayCall is used
    // when m_common is set, and a plain single-shot timer otherwise.
    if (!m_hotKeys->initLoad()) {
        if (m_common)
            m_common->delayCall(kConflictMessageDelayMs, this, SLOT(slot_msgHotKeyConflict()));
        else
            QTimer::singleShot(kConflictMessageDelayMs, this,
                               &SettingWidget::slot_msgHotKeyConflict);
    }
    // Runs after initLoad, because the portal is handed the start/pause and stop sequences read
    // from the manager.
    setupDesktopHotKeys();
}

// Any one sign is enough: a Qt platform name starting with wayland, a non-empty WAYLAND_DISPLAY,
// or XDG_SESSION_TYPE equal to wayland. So an X11 Qt platform under XWayland still counts as
// Wayland when the environment says so.
bool SettingWidget::isWaylandSession() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
           !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

void SettingWidget::setupDesktopHotKeys() {
    // On X11 the key grabs above are the hot keys, as they always were.
    if (m_portalKeys || !isWaylandSession())
        return;
    // Made once; a later call returns at the check above. Its activated signal goes to the same
    // slot as the X grabs, so presses from either source end in the same control-bar messages.
    m_portalKeys = new PortalShortcuts(this);
    connect(m_portalKeys, &PortalShortcuts::activated, this, &SettingWidget::slot_hotKeyActive);
    connect(m_portalKeys, &PortalShortcuts::bound, this, [this](uint version) {
        // One source of key presses: an X grab under XWayland would fire a second time.
        m_hotKeys->setGrabsEnabled(false);
        logLine(QStringLiteral("hot keys: bound through the desktop's GlobalShortcuts portal "
                               "(version %1)").arg(version));
        showHotKeyInfo(tr("全局快捷键由桌面提供，可在桌面的快捷键设置中更改。"));
    });
    connect(m_portalKeys, &PortalShortcuts::unavailable, this, [this](const QString& why) {
        logLine(QStringLiteral("hot keys: this desktop gives no global keys (%1); bind "
                               "'kestrova --start-pause' and 'kestrova --stop' in its shortcut "
                               "settings").arg(why));
        showHotKeyInfo(tr("这个桌面不提供全局快捷键。请在桌面自己的快捷键设置中绑定这两条命令：\n"
                          "开始/暂停：kestrova --start-pause\n停止：kestrova --stop"));
        // Keys chosen in the dialog would never fire here.
        m_ui->tb_hotkey->setEnabled(false);
    });
    QKeySequence startPause, stop;
    m_hotKeys->getShortCut(GSC_START_PAUSE, startPause);
    m_hotKeys->getShortCut(GSC_STOP, stop);
    // The signals are connected before start(), so an answer given during start() still reaches
    // these handlers.
    m_portalKeys->start(startPause, stop);
}

void SettingWidget::showHotKeyInfo(const QString& text) {
    m_ui->label_hotkey_info->setText(text);
    // The label stays hidden until the first call, which makes it visible only on Wayland.
    m_ui->label_hotkey_info->show();
}

// Each line goes to stderr with the program's prefix and is flushed at once. It also goes to m_log
// when the host has set one.
void SettingWidget::logLine(const QString& line) {
    std::fprintf(stderr, "Kestrova: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
    if (m_log)
        m_log->log(line.toUtf8().constData());
}

// Returns 0 for a null or unknown name and nonzero when a message is handled. The exceptions:
// CHECK_RTMP_ADDR returns whether le_url's text is acceptable, and LOCAL_RTMP_URL returns false
// without a payload. Names are compared as exact byte strings.
int SettingWidget::recv_msg(const char* msg, void* payload) {
    if (!msg)
        return 0;
    const QByteArray name(msg);
    if (name == "SKIN_MANAGER") {
        // The pointer is only stored. on_tb_hotkey_clicked uses it when it first makes the dialog,
        // so a skin manager that arrives later never skins an existing dialog.
        m_skinManager = static_cast<ISkinManager*>(payload);
        return true;
    }
    if (name == "READY_DATA") {
        ready_data();
        return true;
    }
    if (name == "WRITE_CFG") {
        write_cfg();
        return true;
    }
    if (name == "OPEN_DIR") {
        openSaveFolder();
        return true;
    }
    if (name == "UPDATE_FILE_NAME") {
        updateFileName();
        return true;
    }
    if (name == "CHECK_RTMP_ADDR")
        return RtmpAddress::isAcceptable(m_ui->le_url->text());
    if (name == "LOCAL_RTMP_URL") {
        if (!payload)
            return false;
        // The payload must point at a QString. The key field is cleared, so the old key is not
        // sent with the new address.
        m_ui->le_url->setText(*static_cast<QString*>(payload));
        m_ui->le_pwd->clear();
        return true;
    }
    return 0;
}

// Each control takes a stored value only when StoredValue accepts it. A missing, malformed or
// out-of-range value leaves setupUi's default. Without m_config nothing is read, but the folder
// check is still scheduled.
void SettingWidget::read_cfg() {
    if (m_config) {
        applyInt(m_config->read("SettingWidget/fps"), m_ui->sp_fps);
        applyBool(m_config->read("SettingWidget/isMouse"), m_ui->cb_mouse);
        applyBool(m_config->read("SettingWidget/isArea"), m_ui->cb_area);
        applyInt(m_config->read("SettingWidget/delay"), m_ui->sp_delay);
        // An empty folder would put recordings at the root of the file system.
        const QString dir = m_config->read("SettingWidget/dir").toString();
        if (!dir.isEmpty())
            m_ui->le_dir->setText(dir);
        applyIndex(m_config->read("SettingWidget/format"), m_ui->cb_format);
        applyInt(m_config->read("SettingWidget/bitrate"), m_ui->sp_bitrate);
        applyBool(m_config->read("SettingWidget/highquality"), m_ui->cb_highquality);
        applyIndex(m_config->read("SettingWidget/destlevel"), m_ui->cb_destlevel);
        const QString url = m_config->read("SettingWidget/url").toString();
        if (!url.isEmpty())
            m_ui->le_url->setText(url);
        const QVariant pwd = m_config->read("SettingWidget/pwd");
        // Only a null value is skipped, so a stored empty key does clear the field. The folder and
        // URL instead keep their text when the stored one is empty.
        if (!pwd.isNull())
            m_ui->le_pwd->setText(pwd.toString());
        double offset = 0.0;
        QDoubleSpinBox* offsetBox = m_ui->doubleSpinBox_audio_speed;
        // The box's limits are -5.0 to 5.0, so a stored 7.5 is refused rather than clamped to 5.0.
        if (StoredValue::toDouble(m_config->read("SettingWidget/audio_delay"), offsetBox->minimum(),
                                  offsetBox->maximum(), offset))
            offsetBox->setValue(offset);
        applyIndex(m_config->read("SettingWidget/frame_quality"), m_ui->comboBox_frame_quality);
        applyIndex(m_config->read("SettingWidget/encode_level"), m_ui->cb_encode_level);
    }
    scheduleSavePathCheck();
}

// Writes the same keys that read_cfg reads. The timer switch, the timed length and the file name
// are not stored; they start from setupUi's defaults and a fresh name each run.
void SettingWidget::write_cfg() {
    if (m_config) {
        m_config->write("SettingWidget/fps", m_ui->sp_fps->value());
        m_config->write("SettingWidget/isMouse", m_ui->cb_mouse->isChecked());
        m_config->write("SettingWidget/isArea", m_ui->cb_area->isChecked());
        m_config->write("SettingWidget/delay", m_ui->sp_delay->value());
        m_config->write("SettingWidget/dir", m_ui->le_dir->text());
        m_config->write("SettingWidget/bitrate", m_ui->sp_bitrate->value());
        m_config->write("SettingWidget/highquality", m_ui->cb_highquality->isChecked());
        m_config->write("SettingWidget/destlevel", m_ui->cb_destlevel->currentIndex());
        m_config->write("SettingWidget/url", m_ui->le_url->text());
        m_config->write("SettingWidget/pwd", m_ui->le_pwd->text());
        m_config->write("SettingWidget/format", m_ui->cb_format->currentIndex());
        m_config->write("SettingWidget/audio_delay", m_ui->doubleSpinBox_audio_speed->text());
        m_config->write("SettingWidget/frame_quality",
                        m_ui->comboBox_frame_quality->currentIndex());
        m_config->write("SettingWidget/encode_level", m_ui->cb_encode_level->currentIndex());
    }
    scheduleSavePathCheck();
}

// Stores first and publishes after, even without m_config. Without m_common it only stores.
void SettingWidget::ready_data() {
    write_cfg();
    if (!m_common)
        return;
    // The time edit's length, negative: 00:30:00 is published as -1800.
    const int timerCount = m_ui->te_time->time().secsTo(QTime(0, 0, 0));
    m_common->setGlobalVar("SettingWidget/fps", m_ui->sp_fps->value());
    m_common->setGlobalVar("SettingWidget/isMouse", m_ui->cb_mouse->isChecked());
    m_common->setGlobalVar("SettingWidget/isArea", m_ui->cb_area->isChecked());
    m_common->setGlobalVar("SettingWidget/delay", m_ui->sp_delay->value());
    m_common->setGlobalVar("SettingWidget/isTimer", m_ui->cb_timer->isChecked());
    m_common->setGlobalVar("SettingWidget/timerCount", timerCount);
    m_common->setGlobalVar("SettingWidget/dir", m_ui->le_dir->text());
    m_common->setGlobalVar("SettingWidget/fileName", m_ui->le_filename->text());
    m_common->setGlobalVar("SettingWidget/bitrate", m_ui->sp_bitrate->value());
    m_common->setGlobalVar("SettingWidget/highquality", m_ui->cb_highquality->isChecked());
    m_common->setGlobalVar("SettingWidget/destlevel", m_ui->cb_destlevel->currentIndex());
    m_common->setGlobalVar("SettingWidget/url", m_ui->le_url->text());
    m_common->setGlobalVar("SettingWidget/pwd", m_ui->le_pwd->text());
    // Unlike write_cfg, which stores the index, this publishes the item text, .flv or .mp4.
    m_common->setGlobalVar("SettingWidget/format", m_ui->cb_format->currentText());
    m_common->setGlobalVar("SettingWidget/audio_delay", m_ui->doubleSpinBox_audio_speed->text());
    m_common->setGlobalVar("SettingWidget/frame_quality",
                           m_ui->comboBox_frame_quality->currentIndex());
    m_common->setGlobalVar("SettingWidget/encode_level", m_ui->cb_encode_level->currentIndex());
}

// on_tb_dirOpen_clicked takes a true result as leave to put the folder in le_dir.
bool SettingWidget::checkReadWrite(const QString& path) {
    return SaveFolderCheck::checkReadWrite(this, path);
}

void SettingWidget::slot_checkSavePath() {
    // The result is dropped; le_dir keeps its text either way.
    checkReadWrite(m_ui->le_dir->text());
}

void SettingWidget::slot_hotKeyActive(int index) {
    // Any other index is ignored.
    if (index == GSC_START_PAUSE)
        send_msg("KSControlBar", "START_PAUSE", nullptr);
    else if (index == GSC_STOP)
        send_msg("KSControlBar", "STOP", nullptr);
}

void SettingWidget::slot_msgHotKeyConflict() {
    SettingMessageBox::information(this, tr("提示"), tr("快捷键冲突,请重新设置快捷键"), tr("确定"));
}

void SettingWidget::on_cb_area_clicked(bool checked) {
    send_msg("TZMain", "SWITCH_AREO", &checked);
}

void SettingWidget::on_doubleSpinBox_audio_speed_valueChanged(double seconds) {
    // Runs on every value change, including the one read_cfg makes. Each change also reaches
    // KSEncode as a pointer to this call's double.
    m_ui->label_audio_speed_info->setText(AudioOffsetText::forValue(seconds));
    send_msg("KSEncode", "AUDIO_DELAY", &seconds);
}

void SettingWidget::on_tb_dirOpen_clicked() {
    // Opens where recordings go now, the folder the user most likely wants to change from.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("选择存储路径"), m_ui->le_dir->text(), QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string and changes nothing. A folder that fails the
    // read-write check is not taken either.
    if (!chosen.isEmpty() && checkReadWrite(chosen))
        m_ui->le_dir->setText(chosen);
}

void SettingWidget::on_tb_gotoDir_clicked() {
    openSaveFolder();
}

void SettingWidget::on_tb_hotkey_clicked() {
    // The dialog is made once and reused. The skin wrapper exists only if SKIN_MANAGER came before
    // the first click.
    if (!m_hotKeyDlg) {
        m_hotKeyDlg = new HotKeySetDlg(this, m_hotKeys);
        if (m_skinManager)
            m_hotKeySkin = m_skinManager->skin_widget(m_hotKeyDlg);
    }
    if (!m_hotKeySkin) {
        // No skin manager: the dialog is a window of its own.
        m_hotKeyDlg->hide();
        m_hotKeyDlg->show();
        return;
    }
    m_hotKeySkin->hideMaxBtn(true);
    m_hotKeySkin->hide();
    m_hotKeySkin->show();
}

void SettingWidget::openSaveFolder() {
    // Opens le_dir's text as a local folder with the desktop's default handler.
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_ui->le_dir->text()));
}

void SettingWidget::updateFileName() {
    // Called from init() and on UPDATE_FILE_NAME, so the name follows the clock at the moment of
    // that call.
    m_ui->le_filename->setText(QDateTime::currentDateTime().toString(kFileNameFormat));
}

void SettingWidget::scheduleSavePathCheck() {
    // start() on a running timer restarts it. Writes at 0 s and 1.5 s give one check at 3.5 s.
    m_savePathCheck.start();
}
