#pragma once

#include <QString>

class IBase;
class ICommon;
class IConfig;
class IHttpManager;
class ILog;

// What one request thread needs, copied when the thread starts so that later messages cannot
// change it under the thread's feet. The pointers are process-wide services that never go away.
struct ApiContext {
    IHttpManager* http = nullptr;
    ICommon* common = nullptr;
    IConfig* config = nullptr;
    ILog* log = nullptr;
    IBase* sender = nullptr;  // sends "FIND_NEW_VERSION" through the host
    QString host;             // "http(s)://host[:port]" without a trailing "/"
    QString appName;
    QString appVersion;
};
