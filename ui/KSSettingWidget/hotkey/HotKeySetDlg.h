#pragma once

#include <QDialog>

class GXHotKeyMgr;
class QComboBox;
class Ui_HotKeySetDlg;

// The dialog in which the user picks a modifier and a function key for each hot key. Its
// window is the skinned frame around it when it has one, so closing closes that frame.
// GUI thread only.
class HotKeySetDlg : public QDialog {
    Q_OBJECT

public:
    explicit HotKeySetDlg(QWidget* parent = nullptr, GXHotKeyMgr* manager = nullptr);
    ~HotKeySetDlg() override;

private slots:
    void on_btn_save_clicked();
    void on_btn_cancel_clicked();
    void on_btn_default_clicked();

private:
    void readValue();
    void showValue(int index, QComboBox* modifier, QComboBox* key);
    // False when the user chose to set a refused key again: nothing is written then.
    bool saveValue();
    void closeWindow();

    Ui_HotKeySetDlg* m_ui;
    GXHotKeyMgr* m_manager;
};
