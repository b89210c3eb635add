#pragma once

#include <QMutex>
#include <QString>
#include <functional>

#include "ApiContext.h"
#include "IBase.h"

class ApiRequests;

// The vendor-server client plug-in. Safe from any thread: the members are read and written under
// m_mutex, and each request thread works on its own copy of them.
class NetWork : public IBase {
public:
    NetWork();
    ~NetWork() override;

    static NetWork* m_inst;

    void init() override;
    int recv_msg(const char* msg, void* payload) override;

private:
    // Where the server is: "HOST_ADDR" (the host takes it from $KESTROVA_HOST_ADDR), else the
    // configuration key "NetWork/hostAddr"; empty when neither names an http(s) server.
    QString serverAddress();
    // Starts a detached thread running `request` unless there is no server to ask.
    void start(const char* what, std::function<void(ApiRequests&)> request);

    QMutex m_mutex;
    IHttpManager* m_http;
    QString m_hostAddr;
    QString m_appName;
    QString m_appVersion;
    int m_reportType;
    QString m_reportContent;
};
