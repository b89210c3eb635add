/*
 * Builds the volume panel: one box, at most 200 pixels wide, holds a checkable switch, a 0–100
 * slider and a thin empty strip for the microphone and again for the system sound. The microphone
 * switch starts on and the system one off.
 */
#include "Ui_VoiceControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

namespace {

// A flat (auto-raise) toggle button with an icon from a Qt resource path and a tooltip; checked
// sets its starting state.
QToolButton* sourceSwitch(QWidget* parent, const char* name, const char* icon, const QString& tip,
                          bool checked) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setChecked(checked);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// Horizontal slider from 0 to 100 in steps of 1, starting at full volume.
QSlider* volumeSlider(QWidget* parent, const char* name) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setValue(100);
    return slider;
}

// Left empty here; it only reserves a strip 6 to 8 pixels high under its slider.
QWidget* meterContainer(QWidget* parent, const char* name) {
    auto* container = new QWidget(parent);
    container->setObjectName(QString::fromLatin1(name));
    container->setMinimumHeight(6);
    container->setMaximumHeight(8);
    return container;
}

}  // namespace

void Ui_VoiceControl::setupUi(QWidget* form) {
    form->setObjectName(QStringLiteral("VoiceControl"));
    form->setWindowTitle(QStringLiteral("Form"));

    outerLayout = new QHBoxLayout(form);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    voice_widget = new QWidget(form);
    voice_widget->setObjectName(QStringLiteral("voice_widget"));
    voice_widget->setMaximumWidth(200);
    outerLayout->addWidget(voice_widget);

    // Two rows: switch | slider over meter.
    auto* grid = new QGridLayout(voice_widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    tb_mic = sourceSwitch(voice_widget, "tb_mic", ":/images/tz.mic.png", tr("采集话筒声音"), true);
    mic_slider = volumeSlider(voice_widget, "mic_slider");
    mic_widget = meterContainer(voice_widget, "mic_widget");
    tb_sys =
        sourceSwitch(voice_widget, "tb_sys", ":/images/tz.speaker.png", tr("采集系统声音"), false);
    sys_slider = volumeSlider(voice_widget, "sys_slider");
    sys_widget = meterContainer(voice_widget, "sys_widget");

    // Each switch spans two grid rows (0–1 for the microphone, 2–3 for the system sound), with its
    // slider in the upper row and its strip in the lower row of column 1.
    grid->addWidget(tb_mic, 0, 0, 2, 1);
    grid->addWidget(mic_slider, 0, 1);
    grid->addWidget(mic_widget, 1, 1);
    grid->addWidget(tb_sys, 2, 0, 2, 1);
    grid->addWidget(sys_slider, 2, 1);
    grid->addWidget(sys_widget, 3, 1);
}
