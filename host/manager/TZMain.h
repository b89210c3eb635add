#pragma once

#include <QString>

#include "IBase.h"
#include "KestrovaVersion.h"

#include <functional>

class ICommon;
class ILogManager;
class ISkin;
class MainWindow;
class TZManager;

// The host's own participant on the message bus ("TZMain") and owner of the plug-in manager.
// Called on the GUI thread only, except send_msg and recv_msg, which run on the sender's thread;
// recv_msg moves whatever touches a window onto the GUI thread itself.
class TZMain : public IBase {
public:
    static constexpr const char* kAppName = "Kestrova";
    static constexpr const char* kAppVersion = KESTROVA_VERSION;  // from project()

    // Created on first use (loads the core plug-ins), never destroyed.
    static TZMain* instance();

    // The configuration file of this program version: data folder + "/Kestrova3.5.6.ini".
    static QString config_file_path(ICommon* common);

    void init() override;
    int send_msg(const char* target, const char* msg, void* payload) override;
    int recv_msg(const char* msg, void* payload) override;
    IHttpManager* get_http_manager() override;

    // A window that is not a MainWindow is a failed start-up check ("m_mainWindow").
    void setMainWindow(QWidget* window);
    MainWindow* mainWindow() const { return m_mainWindow; }
    void start_plugins();
    void release_plugins();
    ILogManager* log_manager();
    TZManager* manager();

protected:
    // instance() is the way in; tests derive to get a main object per plug-in tree.
    TZMain();
    ~TZMain() override;

    MainWindow* m_mainWindow;
    TZManager* m_manager;

private:
    // The skin registered for the main window, or null.
    ISkin* window_skin();
    // Runs work now on the GUI thread, or queues it there from any other thread.
    void on_gui_thread(std::function<void()> work);
};
