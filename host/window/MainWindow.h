#pragma once

#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSystemTrayIcon>

#include "StoreServices.h"

class AboutWidget;
class DesktopNotifier;
class IPlugin;
class ISkin;
class PluginMenu;
class QAction;
class TZMain;
class UpdateWidget;

// The host's only top-level window: the preview as central widget, the control bar in a tool
// bar, the state bar in the status bar, the menus, window and mini mode, the host's message
// boxes and the exit sequence. Constructing it starts the plug-ins.
// Called on the GUI thread only (bus messages from other threads reach it through TZMain, which
// moves them onto this thread).
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMiniWidth = 760;
    static constexpr int kMiniHeight = 198;

    // host: the main object to register with; the process-wide one when null.
    explicit MainWindow(QWidget* parent = nullptr, TZMain* host = nullptr);

    void setTrayIcon(QSystemTrayIcon* icon);
    QSystemTrayIcon* trayIcon() const { return m_sysTray; }
    void initPluginMenu(QList<IPlugin*>* plugins);
    void read_mini_state();

    bool isMiniMode() const { return m_isMini; }
    QAction* miniAction() const { return m_miniAction; }
    QAction* normalAction() const { return m_normalAction; }
    DesktopNotifier* notifier() const { return m_notifier; }
    PluginMenu* pluginMenu() const { return m_pluginMenu; }
    // Created on first use; null before.
    UpdateWidget* updateWidget() const { return m_updateWidget; }
    AboutWidget* aboutWidget() const { return m_aboutWidget; }
    // Whether minimising may send the window to the tray: an icon is recorded, shown, and a
    // tray exists to show it in. Elsewhere the window stays minimised and the program runs on.
    bool trayIconShown() const;
    // Stops a recording, starts the upgrader on the verified package and, when it started, runs
    // the exit sequence.
    bool startUpgrader(const QString& package);

public slots:
    void slot_showMiniMode(bool mini);
    void slot_showMiniMode();
    void showSettingWidget();
    void showAboutWidget();
    void showLog();
    void showUpdateWiget();
    void slot_tray();
    void slot_delay_exit();
    void slot_exit();
    void slot_systemTrayActive(QSystemTrayIcon::ActivationReason reason);
    void enableAero(bool enable);
    void slot_showFreqError(int freq);
    void slot_micNotFound();
    void slot_encodeError(QString content);
    void slot_delayCallMicNotFound();
    void slot_showMini(bool checked);
    void slot_showWindow(bool checked);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup_form();
    void build_menus();
    void place_plugin_widgets();
    void place_first_geometry();
    ISkin* own_skin();
    void watch_skin_window();
    // Mini mode's fixed height holds the menu, control bar and status bar only this way.
    void fit_mini_height(bool mini);
    void grow_mini_to_fit();
    void minimised_to_tray();
    // A box naming the plug-in libraries refused for another interface version.
    void tell_skipped_plugins();
    // The host services the plug-in store and the new-version dialog work with; complete only
    // once the plug-ins have started.
    StoreServices store_services();

    TZMain* m_host;
    QSystemTrayIcon* m_sysTray = nullptr;
    PluginMenu* m_pluginMenu = nullptr;
    QAction* m_miniAction = nullptr;
    QAction* m_normalAction = nullptr;
    bool m_isMini = false;
    DesktopNotifier* m_notifier = nullptr;

    QRect m_windowGeometry;       // the skin's geometry before mini mode; null until then
    ISkin* m_settingSkin = nullptr;
    UpdateWidget* m_updateWidget = nullptr;
    AboutWidget* m_aboutWidget = nullptr;
    ISkin* m_aboutSkin = nullptr;
    QWidget* m_skinWindow = nullptr;  // the skin window whose close is watched
    bool m_exiting = false;
};
