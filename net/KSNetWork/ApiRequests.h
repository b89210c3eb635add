#pragma once

#include <QByteArray>
#include <optional>

#include "ApiContext.h"

namespace Json {
class Value;
}

// The requests to the vendor server. One object per request thread, used on that thread only;
// it shares nothing but the process-wide services of its context.
class ApiRequests {
public:
    explicit ApiRequests(const ApiContext& context);

    void reportVersionInfo(int type, const QString& content);
    void checkVersionInfo();
    void downLoadDiffFile();
    void getPluginList();
    void getTanPinJs();

private:
    // host + "/prod/" + application name + "/" + rest
    QByteArray url(const char* rest) const;
    // "mac=..&version=..&computerName=.." shared by the signed forms.
    QByteArray identity(bool withUserName) const;
    // The answer text (up to the first NUL), or nothing after a network or HTTP error, an
    // oversized answer or a missing signature. `what` names the request in the log.
    std::optional<QByteArray> post(const char* what, const QByteArray& url, const QByteArray& body);
    std::optional<QByteArray> postSigned(const char* what, const QByteArray& url,
                                         const QByteArray& q);
    // The stored bullet-comment data: published again when it carries a usable "updateTime",
    // whose value is returned; 0 otherwise.
    qint64 publishStoredTanPin();
    void finished(const char* what);

    ApiContext m_context;
};
