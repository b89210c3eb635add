/*
 * Declares the plain struct of pointers that setupUi fills with the panel's controls. Each pointer
 * is null before that call and afterwards points at a widget owned by the form passed in.
 */
#pragma once

#include <QCoreApplication>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QWidget;

// The settings panel's controls, built in code with their object names, ranges, items and
// initial values. The panel owns the widgets; this only points at them. GUI thread only.
class Ui_SettingWidget {
    // Gives this struct tr() in the SettingWidget context, so its strings are translated together
    // with the panel's own.
    Q_DECLARE_TR_FUNCTIONS(SettingWidget)

public:
    // Parameter group: frame rate, cursor, area switch and audio offset.
    QGroupBox* groupBox_modle = nullptr;
    QLabel* label_vFrameRate = nullptr;
    QSpinBox* sp_fps = nullptr;
    QCheckBox* cb_mouse = nullptr;
    QCheckBox* cb_area = nullptr;
    QLabel* label_audio_speed = nullptr;
    QDoubleSpinBox* doubleSpinBox_audio_speed = nullptr;
    QLabel* label_audio_speed_info = nullptr;

    // Timing group: start delay and timed length.
    QGroupBox* groupBox_timer = nullptr;
    QLabel* label_delay = nullptr;
    QSpinBox* sp_delay = nullptr;
    QTimeEdit* te_time = nullptr;
    QCheckBox* cb_timer = nullptr;
    QToolButton* tb_timer = nullptr;

    // Output tabs; tab_local and tab_live are its two pages.
    QTabWidget* tabWidget_save = nullptr;
    QWidget* tab_local = nullptr;
    QLabel* label_frame_quality = nullptr;
    QComboBox* comboBox_frame_quality = nullptr;
    QLabel* label_encode_level = nullptr;
    QComboBox* cb_encode_level = nullptr;
    QToolButton* tb_gotoDir = nullptr;
    QToolButton* tb_dirOpen = nullptr;
    QLabel* label_filename = nullptr;
    QLineEdit* le_filename = nullptr;
    QLabel* label_dir = nullptr;
    QLineEdit* le_dir = nullptr;
    QComboBox* cb_format = nullptr;

    QWidget* tab_live = nullptr;
    QLabel* label_bitrate = nullptr;
    QSpinBox* sp_bitrate = nullptr;
    QCheckBox* cb_highquality = nullptr;
    QLabel* label_destlevel = nullptr;
    QComboBox* cb_destlevel = nullptr;
    QLabel* label_url = nullptr;
    QLineEdit* le_url = nullptr;
    QLabel* label_pwd = nullptr;
    QLineEdit* le_pwd = nullptr;

    // Bottom row: the hot-key button and the note that only Wayland fills.
    QToolButton* tb_hotkey = nullptr;
    QLabel* label_hotkey_info = nullptr;

    void setupUi(QWidget* form);
};
