#pragma once

#include <QTimer>
#include <QWidget>

#include "IBase.h"

class GXHotKeyMgr;
class HotKeySetDlg;
class PortalShortcuts;
class ISkin;
class ISkinManager;
class Ui_SettingWidget;

// The settings panel plug-in: keeps the recording settings in the configuration store under
// "SettingWidget/...", publishes them as global variables on "READY_DATA", checks the output
// folder and the stream address, and turns the global hot keys into control-bar requests.
// GUI thread only: the host and the control bar send it messages from the GUI thread.
class SettingWidget : public QWidget, public IBase {
    Q_OBJECT

public:
    explicit SettingWidget(QWidget* parent = nullptr);
    // Writes the stored keys.
    ~SettingWidget() override;

    void init() override;
    int recv_msg(const char* msg, void* payload) override;
    QWidget* get_widget() override { return this; }

    void read_cfg();
    void write_cfg();
    void ready_data();
    bool checkReadWrite(const QString& path);

    // The hot keys the panel listens to; the process's shared manager unless a test sets one
    // before init().
    void setHotKeyManager(GXHotKeyMgr* manager) { m_hotKeys = manager; }

public slots:
    void slot_checkSavePath();
    void slot_hotKeyActive(int index);
    void slot_msgHotKeyConflict();

private slots:
    void on_cb_area_clicked(bool checked);
    void on_doubleSpinBox_audio_speed_valueChanged(double seconds);
    void on_tb_dirOpen_clicked();
    void on_tb_gotoDir_clicked();
    void on_tb_hotkey_clicked();

private:
    void connectControls();
    void openSaveFolder();
    void updateFileName();
    void scheduleSavePathCheck();
    // In a Wayland session the desktop decides about global keys: its GlobalShortcuts portal
    // gets the two actions, or the panel says there are none and names the commands to bind.
    void setupDesktopHotKeys();
    void showHotKeyInfo(const QString& text);
    void logLine(const QString& line);
    static bool isWaylandSession();

    Ui_SettingWidget* m_ui;
    ISkinManager* m_skinManager = nullptr;
    GXHotKeyMgr* m_hotKeys = nullptr;
    HotKeySetDlg* m_hotKeyDlg = nullptr;
    PortalShortcuts* m_portalKeys = nullptr;
    ISkin* m_hotKeySkin = nullptr;
    // One pending check: several writes within two seconds give one check, not a pile of boxes.
    QTimer m_savePathCheck;
};
