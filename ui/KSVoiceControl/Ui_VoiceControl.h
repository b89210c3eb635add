#pragma once

#include <QCoreApplication>

class QHBoxLayout;
class QSlider;
class QToolButton;
class QWidget;

// The volume control's controls: for each source a switch, a volume slider and the container of
// its level meter, inside "voice_widget". The widgets belong to the form.
class Ui_VoiceControl {
    Q_DECLARE_TR_FUNCTIONS(VoiceControl)

public:
    QHBoxLayout* outerLayout = nullptr;
    QWidget* voice_widget = nullptr;
    QToolButton* tb_mic = nullptr;
    QSlider* mic_slider = nullptr;
    QWidget* mic_widget = nullptr;
    QToolButton* tb_sys = nullptr;
    QSlider* sys_slider = nullptr;
    QWidget* sys_widget = nullptr;

    void setupUi(QWidget* form);
};
