/*
 * Builds every control of the settings panel in code. Each widget gets an object name matching its
 * member, plus its range, items and starting value. The widgets are placed in three sections
 * stacked vertically, with a bottom row for the hot-key button and a note. These starting values
 * are what SettingWidget keeps whenever a stored value is refused. setupUi must run before any
 * member is used, because the members are null until it fills them.
 */
#include "Ui_SettingWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer, so creating, naming and assigning fit in
// one expression.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The given parent owns the label, so nothing else deletes it.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

// The icon comes from the given path, and the text is shown beside it.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& toolTip, const char* icon) {
    auto* button = named(new QToolButton(parent), name);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Style sheet shared by the original-quality box and the network label.
const QString kAccent = QStringLiteral("color: rgb(255, 85, 0);");

}  // namespace

void Ui_SettingWidget::setupUi(QWidget* form) {
    form->setObjectName(QStringLiteral("SettingWidget"));

    // Parameters: frame rate, cursor, glass, audio offset.
    groupBox_modle = named(new QGroupBox(tr("参数设置:"), form), "groupBox_modle");
    groupBox_modle->setFlat(true);
    groupBox_modle->setMinimumHeight(60);
    // Rich text that puts a resource image before the translated caption. RichText is set just
    // below, so Qt does not guess the format.
    label_vFrameRate =
        label(groupBox_modle, "label_vFrameRate",
              QStringLiteral("<html><head/><body><p><img src=\":/images/tz.fps.png\"/>"
                             "%1</p></body></html>")
                  .arg(tr("视频帧率:")));
    label_vFrameRate->setTextFormat(Qt::RichText);
    label_vFrameRate->setToolTip(tr("选择视频的采集帧率"));
    sp_fps = named(new QSpinBox(groupBox_modle), "sp_fps");
    sp_fps->setToolTip(tr("设置视频的采集帧率"));
    sp_fps->setMaximumWidth(66);
    sp_fps->setRange(5, 60);  // up to 60: a moving screen (games, scrolling) needs it
    sp_fps->setValue(10);
    label_vFrameRate->setBuddy(sp_fps);
    cb_mouse = named(new QCheckBox(tr("录制鼠标"), groupBox_modle), "cb_mouse");
    cb_mouse->setToolTip(tr("抓取系统鼠标"));
    cb_mouse->setIcon(QIcon(QStringLiteral(":/images/tz.cursor.png")));
    // No state is set here; SettingWidget::init unchecks and disables it.
    cb_area = named(new QCheckBox(tr("窗口穿透"), groupBox_modle), "cb_area");
    label_audio_speed = label(groupBox_modle, "label_audio_speed", tr("音频微调:"));
    doubleSpinBox_audio_speed =
        named(new QDoubleSpinBox(groupBox_modle), "doubleSpinBox_audio_speed");
    // The box's text is what gets stored and published; the C locale keeps it "0.5" (not
    // "0,5") so that every reader can convert it back to a number.
    doubleSpinBox_audio_speed->setLocale(QLocale::c());
    // One decimal in steps of 0.1 from -5.0 to 5.0 gives 101 possible values.
    doubleSpinBox_audio_speed->setDecimals(1);
    doubleSpinBox_audio_speed->setRange(-5.0, 5.0);
    doubleSpinBox_audio_speed->setSingleStep(0.1);
    doubleSpinBox_audio_speed->setValue(0.0);
    // Empty until the first value change sets it from AudioOffsetText.
    label_audio_speed_info = label(groupBox_modle, "label_audio_speed_info", QString());

    // Passing the group box installs the layout on it, so no setLayout call is needed.
    auto* modle = new QHBoxLayout(groupBox_modle);
    modle->addWidget(label_vFrameRate);
    modle->addWidget(sp_fps);
    modle->addWidget(cb_mouse);
    modle->addWidget(cb_area);
    modle->addWidget(label_audio_speed);
    modle->addWidget(doubleSpinBox_audio_speed);
    modle->addWidget(label_audio_speed_info);
    modle->addStretch(1);

    // Timing: start delay and timed length.
    groupBox_timer = named(new QGroupBox(tr("定时设置:"), form), "groupBox_timer");
    label_delay = label(groupBox_timer, "label_delay", tr("延时n秒开始: "));
    sp_delay = named(new QSpinBox(groupBox_timer), "sp_delay");
    // read_cfg refuses stored delays outside 1 to 99, which leaves the 3 set here.
    sp_delay->setRange(1, 99);
    sp_delay->setValue(3);
    sp_delay->setMaximumWidth(90);
    label_delay->setBuddy(sp_delay);
    cb_timer = named(new QCheckBox(tr("录制时长 [时:分:秒]:"), groupBox_timer), "cb_timer");
    te_time = named(new QTimeEdit(groupBox_timer), "te_time");
    te_time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    // At most 23:59:59; ready_data publishes the length as negative seconds.
    te_time->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
    te_time->setTime(QTime(0, 0, 0));
    te_time->setMaximumWidth(90);
    te_time->setCurrentSection(QDateTimeEdit::MinuteSection);
    // Starts off to match cb_timer's unchecked state; the toggled link in SettingWidget enables
    // it.
    te_time->setEnabled(false);
    tb_timer = toolButton(groupBox_timer, "tb_timer", tr("定时"), tr("定时器生效"),
                          ":/images/tz.clock.png");
    tb_timer->setCheckable(true);

    auto* timer = new QHBoxLayout(groupBox_timer);
    timer->addWidget(label_delay);
    timer->addWidget(sp_delay);
    timer->addSpacing(12);
    timer->addWidget(cb_timer);
    timer->addWidget(te_time);
    timer->addWidget(tb_timer);
    timer->addStretch(1);

    // Output: the local file tab and the live stream tab.
    tabWidget_save = named(new QTabWidget(form), "tabWidget_save");
    // Made without a parent; addTab below reparents it to the tab widget.
    tab_local = named(new QWidget(), "tab_local");
    label_frame_quality = label(tab_local, "label_frame_quality", tr("画质级别:"));
    comboBox_frame_quality = named(new QComboBox(tab_local), "comboBox_frame_quality");
    // Items run from 6 down to 1, but the stored and published value is the row index. Index 0 is
    // the item starting with 6, and index 5 the one starting with 1.
    comboBox_frame_quality->addItems(
        {tr("6 一般"), tr("5 普清"), tr("4 清晰"), tr("3 高清"), tr("2 超清"), tr("1 原画")});
    comboBox_frame_quality->setCurrentIndex(0);
    label_encode_level = label(tab_local, "label_encode_level", tr("  编码级别："));
    cb_encode_level = named(new QComboBox(tab_local), "cb_encode_level");
    cb_encode_level->addItems(
        {tr("6 中速"), tr("5 快"), tr("4 很快"), tr("3 非常快"), tr("2 超快"), tr("1 极快")});
    // Starts on index 1, the second item, unlike the other combos, which start on 0.
    cb_encode_level->setCurrentIndex(1);
    tb_gotoDir = toolButton(tab_local, "tb_gotoDir", tr("打开目录"), tr("跳转到路径"),
                            ":/images/tz.jumptodir.png");
    tb_dirOpen = toolButton(tab_local, "tb_dirOpen", QStringLiteral("..."), tr("选择保存路径"),
                            ":/images/tz.fileopen.png");
    label_filename = label(tab_local, "label_filename", tr("文件名:"));
    le_filename = named(new QLineEdit(tab_local), "le_filename");
    le_filename->setToolTip(tr("保存为文件"));
    label_dir = label(tab_local, "label_dir", tr("文件夹:"));
    le_dir = named(new QLineEdit(tab_local), "le_dir");
    le_dir->setToolTip(tr("保存到路径"));
    cb_format = named(new QComboBox(tab_local), "cb_format");
    cb_format->setToolTip(tr("存储格式"));
    // Stored as index 0 or 1, but ready_data publishes the text itself. So these strings are what
    // other plug-ins receive.
    cb_format->addItems({QStringLiteral(".flv"), QStringLiteral(".mp4")});
    cb_format->setCurrentIndex(0);

    // Three rows. Row 0: quality, encode level and the go-to button. Row 1: the file name over
    // three columns and the format. Row 2: the folder over three columns and the browse button.
    auto* local = new QGridLayout(tab_local);
    local->addWidget(label_frame_quality, 0, 0);
    local->addWidget(comboBox_frame_quality, 0, 1);
    local->addWidget(label_encode_level, 0, 2);
    local->addWidget(cb_encode_level, 0, 3);
    local->addWidget(tb_gotoDir, 0, 4);
    local->addWidget(label_filename, 1, 0);
    local->addWidget(le_filename, 1, 1, 1, 3);
    local->addWidget(cb_format, 1, 4);
    local->addWidget(label_dir, 2, 0);
    local->addWidget(le_dir, 2, 1, 1, 3);
    local->addWidget(tb_dirOpen, 2, 4);
    tabWidget_save->addTab(tab_local, tr("本地存盘"));

    tab_live = named(new QWidget(), "tab_live");
    label_bitrate = label(tab_live, "label_bitrate", tr("码特率:"));
    sp_bitrate = named(new QSpinBox(tab_live), "sp_bitrate");
    // Steps of 100 from 200 give 19 values up to 2000; read_cfg refuses stored values outside this
    // range.
    sp_bitrate->setRange(200, 2000);
    sp_bitrate->setSingleStep(100);
    sp_bitrate->setValue(600);
    // Unchecked at start, so sp_bitrate stays enabled until the toggled link disables it.
    cb_highquality = named(new QCheckBox(tr("原画 (高清画质)"), tab_live), "cb_highquality");
    cb_highquality->setStyleSheet(kAccent);
    label_destlevel = label(tab_live, "label_destlevel", tr("网络状况:"));
    label_destlevel->setStyleSheet(kAccent);
    cb_destlevel = named(new QComboBox(tab_live), "cb_destlevel");
    cb_destlevel->addItems(
        {tr("6  很差"), tr("5  不好"), tr("4  一般"), tr("3  好"), tr("2  很好"), tr("1  非常好")});
    cb_destlevel->setCurrentIndex(0);
    label_url = label(tab_live, "label_url", tr("流地址:"));
    // Starts with the scheme text already typed; read_cfg replaces it only with a non-empty stored
    // URL.
    le_url = named(new QLineEdit(QStringLiteral("rtmp://"), tab_live), "le_url");
    label_pwd = label(tab_live, "label_pwd", tr("  密钥:"));
    le_pwd = named(new QLineEdit(tab_live), "le_pwd");
    le_pwd->setEchoMode(QLineEdit::Password);

    auto* live = new QGridLayout(tab_live);
    live->addWidget(label_bitrate, 0, 0);
    live->addWidget(sp_bitrate, 0, 1);
    live->addWidget(cb_highquality, 0, 2);
    live->addWidget(label_destlevel, 0, 3);
    live->addWidget(cb_destlevel, 0, 4);
    live->addWidget(label_url, 1, 0);
    live->addWidget(le_url, 1, 1, 1, 2);
    live->addWidget(label_pwd, 1, 3);
    live->addWidget(le_pwd, 1, 4);
    tabWidget_save->addTab(tab_live, tr("网络直播"));
    // The local tab is shown first.
    tabWidget_save->setCurrentIndex(0);

    tb_hotkey =
        toolButton(form, "tb_hotkey", tr("快捷键设置"), QString(), ":/images/tz.settings.png");

    // Filled only where the desktop decides about global keys (Wayland); hidden elsewhere.
    label_hotkey_info = label(form, "label_hotkey_info", QString());
    label_hotkey_info->setWordWrap(true);
    // Selectable, so the command lines shown on Wayland can be copied.
    label_hotkey_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_hotkey_info->hide();

    auto* layout = new QVBoxLayout(form);
    layout->addWidget(groupBox_modle);
    layout->addWidget(groupBox_timer);
    layout->addWidget(tabWidget_save);
    // The note and a stretch split the free width equally, which pushes the hot-key button to the
    // right edge.
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(label_hotkey_info, 1);
    bottom->addStretch(1);
    bottom->addWidget(tb_hotkey);
    layout->addLayout(bottom);
}
