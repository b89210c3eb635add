#pragma once

#include <QCoreApplication>

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

// The control bar's controls, laid out in code. setupUi connects the bar's on_<name>_<signal>
// slots by name, as a designer form would.
// GUI thread only.
class Ui_ControlBar {
    Q_DECLARE_TR_FUNCTIONS(ControlBar)

public:
    QGridLayout* gridLayout;
    QGroupBox* groupBox_control;
    QGridLayout* gridLayout_control;
    QToolButton* tb_start_pause;
    QToolButton* tb_stop;
    QFrame* line_3;
    QToolButton* tb_fullscreen;
    QToolButton* tb_screenshot;
    QFrame* line_2;
    QHBoxLayout* hl_plugins;
    QFrame* line;
    QHBoxLayout* hl_voiceLayout;
    QCheckBox* cb_live;
    QCheckBox* cb_local;
    QToolButton* tb_dir;
    QToolButton* cb_pre;
    QLabel* label;

    void setupUi(QWidget* bar);
    // The translatable texts (context "ControlBar").
    void retranslateUi(QWidget* bar);
};
