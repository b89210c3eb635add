/*
 * Builds the control bar's widgets in code, as a designer form would. setupUi makes one group box
 * holding a grid of tool buttons, separators, two empty horizontal layouts, two check boxes and a
 * label. It then calls retranslateUi and connects the bar's slots by object name. retranslateUi
 * sets every text and tooltip through tr and then widens each text-under-icon button by as much as
 * its translated text outgrows the Chinese source. setupUi must run first, since retranslateUi
 * uses the widget pointers it fills.
 */
#include "ControlBarForm.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QSpacerItem>
#include <QToolButton>
#include <initializer_list>

namespace {

// Room for two Chinese characters under an icon.
constexpr int kButtonWidth = 39;

// Widens a button by as much as a translation of one of its texts is wider than the Chinese
// source the width was chosen for (it would be cut to "S...n"); untranslated, the button keeps
// kButtonWidth.
void fitTranslations(QToolButton* button, std::initializer_list<const char*> sources) {
    // Measured with the button's own font, which toolButton set to its point size, so the
    // difference matches what the button draws.
    const QFontMetrics metrics(button->font());
    int extra = 0;
    // extra keeps the largest gain over all given texts and starts at 0. For example, a
    // translation 30 px wider than its source gives a maximum width of 69, while a narrower one
    // leaves 39.
    for (const char* source : sources)
        extra = qMax(extra, metrics.horizontalAdvance(Ui_ControlBar::tr(source)) -
                                metrics.horizontalAdvance(QString::fromUtf8(source)));
    // Always counted from kButtonWidth, so calling retranslateUi again after a language change
    // does not widen the button further.
    button->setMaximumWidth(kButtonWidth + extra);
}

// The object name must match the bar's on_<name>_<signal> slots, because connectSlotsByName finds
// them by it.
QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, int pointSize,
                        Qt::ToolButtonStyle style, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // The starting width; fitTranslations may raise it once the texts are set.
    button->setMaximumWidth(kButtonWidth);
    QFont font = button->font();
    font.setPointSize(pointSize);
    button->setFont(font);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    // Half of the 32 × 44 images drawn by the resource tool, so they stay sharp at a device pixel
    // ratio of 2.
    button->setIconSize(QSize(16, 22));
    button->setAutoRaise(true);
    button->setToolButtonStyle(style);
    button->setCheckable(checkable);
    return button;
}

QFrame* verticalLine(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

void Ui_ControlBar::setupUi(QWidget* bar) {
    // A name the caller already gave the bar is kept.
    if (bar->objectName().isEmpty())
        bar->setObjectName(QStringLiteral("ControlBar"));
    bar->resize(629, 88);

    gridLayout = new QGridLayout(bar);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(8, 8, 8, 8);
    groupBox_control = new QGroupBox(bar);
    groupBox_control->setObjectName(QStringLiteral("groupBox_control"));
    gridLayout_control = new QGridLayout(groupBox_control);
    gridLayout_control->setObjectName(QStringLiteral("gridLayout_control"));
    // Only the top and bottom margins shrink to 5; left and right keep the layout's default.
    QMargins margins = gridLayout_control->contentsMargins();
    margins.setTop(5);
    margins.setBottom(5);
    gridLayout_control->setContentsMargins(margins);

    const auto under = Qt::ToolButtonTextUnderIcon;
    QWidget* box = groupBox_control;
    tb_start_pause = toolButton(box, "tb_start_pause", ":/images/tz.play.png", 9, under, false);
    tb_stop = toolButton(box, "tb_stop", ":/images/tz.stop.png", 9, under, false);
    line_3 = verticalLine(box, "line_3");
    tb_fullscreen = toolButton(box, "tb_fullscreen", ":/images/tz.full.png", 9, under, true);
    tb_screenshot = toolButton(box, "tb_screenshot", ":/images/tz.select.png", 9, under, true);
    line_2 = verticalLine(box, "line_2");
    // Left empty here, with no parent; addLayout below hands it to gridLayout_control.
    hl_plugins = new QHBoxLayout();
    hl_plugins->setObjectName(QStringLiteral("hl_plugins"));
    line = verticalLine(box, "line");
    hl_voiceLayout = new QHBoxLayout();
    hl_voiceLayout->setObjectName(QStringLiteral("hl_voiceLayout"));
    cb_live = new QCheckBox(box);
    cb_live->setObjectName(QStringLiteral("cb_live"));
    // The defaults are that live streaming is off and saving to disk is on.
    cb_live->setChecked(false);
    cb_local = new QCheckBox(box);
    cb_local->setObjectName(QStringLiteral("cb_local"));
    cb_local->setChecked(true);
    // Icon only and one point smaller; its empty text is set in retranslateUi.
    tb_dir = toolButton(box, "tb_dir", ":/images/tz.dir.png", 8, Qt::ToolButtonIconOnly, false);
    // Despite its prefix, this is a checkable tool button, so fitTranslations can widen it like
    // the others.
    cb_pre = toolButton(box, "cb_pre", ":/images/tz.eye.png", 9, under, true);
    label = new QLabel(box);
    label->setObjectName(QStringLiteral("label"));

    // Columns 0 to 10 span both rows; columns 11 and 12 stack two controls each, and column 8
    // stays empty.
    gridLayout_control->addWidget(tb_start_pause, 0, 0, 2, 1);
    gridLayout_control->addWidget(tb_stop, 0, 1, 2, 1);
    gridLayout_control->addWidget(line_3, 0, 2, 2, 1);
    gridLayout_control->addWidget(tb_fullscreen, 0, 3, 2, 1);
    gridLayout_control->addWidget(tb_screenshot, 0, 4, 2, 1);
    gridLayout_control->addWidget(line_2, 0, 5, 2, 1);
    gridLayout_control->addLayout(hl_plugins, 0, 6, 2, 1);
    // The expanding spacer takes all spare width, pushing the separator, voice layout and
    // right-hand controls to the bar's right edge.
    gridLayout_control->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum),
                                0, 7, 2, 1);
    gridLayout_control->addWidget(line, 0, 9, 2, 1);
    gridLayout_control->addLayout(hl_voiceLayout, 0, 10, 2, 1);
    gridLayout_control->addWidget(cb_live, 0, 11, 1, 1);
    gridLayout_control->addWidget(cb_local, 1, 11, 1, 1);
    gridLayout_control->addWidget(tb_dir, 0, 12, 1, 1);
    gridLayout_control->addWidget(cb_pre, 1, 12, 1, 1);
    gridLayout_control->addWidget(label, 0, 13, 1, 1);
    gridLayout->addWidget(groupBox_control, 0, 0, 1, 1);

    retranslateUi(bar);
    // Depends on the object names set above; a renamed widget silently loses its slot.
    QMetaObject::connectSlotsByName(bar);
}

void Ui_ControlBar::retranslateUi(QWidget* bar) {
    bar->setWindowTitle(tr("Form"));
    tb_start_pause->setText(tr("开始"));
    tb_start_pause->setToolTip(tr("录制 & 暂停"));
    tb_stop->setText(tr("停止"));
    tb_stop->setToolTip(tr("停止录制"));
    tb_fullscreen->setText(tr("屏幕"));
    tb_fullscreen->setToolTip(tr("选择全屏录制"));
    tb_screenshot->setText(tr("选区"));
    tb_screenshot->setToolTip(tr("选择录制区域"));
    cb_live->setText(tr("直播"));
    cb_local->setText(tr("存盘"));
    // tb_dir shows only its icon, so its text stays empty and it is not fitted below.
    tb_dir->setText(QString());
    tb_dir->setToolTip(tr("跳转到路径"));
    cb_pre->setText(tr("预览"));
    label->setText(QString());
    // The start button also shows the bar's "暂停" and "继续".
    fitTranslations(tb_start_pause, {"开始", "暂停", "继续"});
    // The check boxes have no maximum width to raise, and tb_dir has no text, so neither is
    // fitted.
    fitTranslations(tb_stop, {"停止"});
    fitTranslations(tb_fullscreen, {"屏幕"});
    fitTranslations(tb_screenshot, {"选区"});
    fitTranslations(cb_pre, {"预览"});
}
