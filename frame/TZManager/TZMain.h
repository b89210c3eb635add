#pragma once

#include <QString>

#include "IBase.h"

class ICommon;
class ILogManager;
class TZManager;

// The host's own participant on the message bus ("TZMain") and owner of the plug-in manager.
// Called on the GUI thread only, except send_msg and recv_msg, which run on the sender's thread.
class TZMain : public IBase {
public:
    static constexpr const char* kAppName = "Kestrova";
    static constexpr const char* kAppVersion = "3.5.6";

    // Created on first use (loads the core plug-ins), never destroyed.
    static TZMain* instance();

    // The configuration file of this program version: data folder + "/Kestrova3.5.6.ini".
    static QString config_file_path(ICommon* common);

    void init() override;
    int send_msg(const char* target, const char* msg, void* payload) override;
    int recv_msg(const char* msg, void* payload) override;
    IHttpManager* get_http_manager() override;

    // A null window is a failed start-up check ("m_mainWindow").
    void setMainWindow(QWidget* window);
    void start_plugins();
    void release_plugins();
    ILogManager* log_manager();
    TZManager* manager();

protected:
    // instance() is the way in; tests derive to get a main object per plug-in tree.
    TZMain();
    ~TZMain() override;

    QWidget* m_mainWindow;
    TZManager* m_manager;
};
