#pragma once

#include <QCoreApplication>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;

// The hot-key dialog's controls, built in code. The dialog owns the widgets; this only points
// at them. GUI thread only.
class Ui_HotKeySetDlg {
    Q_DECLARE_TR_FUNCTIONS(HotKeySetDlg)

public:
    QLabel* label_4 = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* cbBox_start_Modifer = nullptr;
    QComboBox* cbBox_start_key = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* cbBox_stop_Modifer = nullptr;
    QComboBox* cbBox_stop_key = nullptr;
    QPushButton* btn_default = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_cancel = nullptr;

    void setupUi(QDialog* dialog);
};
