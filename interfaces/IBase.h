#pragma once

// Common base of every plug-in object, of the host's main object and of every service
// interface. The host fills the four service pointers; they are never owned here.

class QWidget;
class ILog;
class IConfig;
class ICommon;
class IHttpManager;

class IBase {
public:
    IBase();
    virtual ~IBase();

    // Called once by the host after the service pointers are filled.
    virtual void init() = 0;
    // Forwards to m_host->send_msg(); returns 0 while no host is set.
    virtual int send_msg(const char* target, const char* msg, void* payload);
    // Default: handles nothing and returns 0.
    virtual int recv_msg(const char* msg, void* payload);
    // Only the host's main object returns the HTTP manager.
    virtual IHttpManager* get_http_manager();
    virtual QWidget* get_widget();

    IBase* m_host;
    ILog* m_log;
    IConfig* m_config;
    ICommon* m_common;
};

// Every plug-in library exports this factory under its plain C name. The first call creates the
// plug-in's single object; later calls return the same pointer.
using GetPluginObjectFn = IBase* (*)();

#define KS_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
