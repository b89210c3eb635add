/*
 * Turns host messages into requests to the vendor server, each run on its own detached thread.
 * init reads the HTTP manager, server address and application name and version under the mutex.
 * recv_msg maps a message name to an ApiRequests method and passes it to start. start copies those
 * settings into an ApiContext, so the thread never touches the shared members. Until init has set
 * an address and HTTP manager, start sends nothing.
 */
#include "NetWork.h"

#include <QMutexLocker>
#include <QUrl>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "ApiRequests.h"
#include "ICommon.h"
#include "IConfig.h"
#include "IHttpManager.h"
#include "ILog.h"

NetWork* NetWork::m_inst = nullptr;

NetWork::NetWork() : m_http(nullptr), m_reportType(0) {}

NetWork::~NetWork() = default;

QString NetWork::serverAddress() {
    // The host's global variable wins; the configuration key is read only when that is blank.
    QString host = m_common != nullptr ? m_common->globalVar("HOST_ADDR").toString() : QString();
    if (host.trimmed().isEmpty() && m_config != nullptr)
        host = m_config->read("NetWork/hostAddr").toString();
    host = host.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (host.isEmpty())
        return host;
    // Only a web server may be asked: any other scheme (file:, ...) would read local data.
    const QUrl url(host, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // A string that parses but names no host, such as a bare scheme, is refused as well.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        KS_LOG(m_log, "ERROR", "HOST_ADDR \"%s\" is not an http(s) server address",
               host.toUtf8().constData());
        return QString();
    }
    return host;
}

void NetWork::init() {
    QMutexLocker lock(&m_mutex);
    m_http = m_host != nullptr ? m_host->get_http_manager() : nullptr;
    if (m_http == nullptr)
        KS_LOG(m_log, "ERROR", "no HTTP manager: no server requests");
    m_hostAddr = serverAddress();
    m_appName = m_common != nullptr ? m_common->globalVar("APP_NAME").toString() : QString();
    m_appVersion = m_common != nullptr ? m_common->globalVar("APP_VERSION").toString() : QString();
    // Only logged: an empty address later stops start from sending, but an empty name or version
    // does not.
    if (m_hostAddr.isEmpty() || m_appName.isEmpty() || m_appVersion.isEmpty())
        KS_LOG(m_log, "INFOR", "HOST_ADDR OR APP_NAME OR APP_VERSION is NOT SET !!!");
}

int NetWork::recv_msg(const char* msg, void* payload) {
    if (msg == nullptr)
        return 1;
    if (std::strcmp(msg, "REPORT_VERSION") == 0) {
        const char* text = static_cast<const char*>(payload);
        // The payload picks the report: null is a start-up report (type 0), an empty string a
        // local recording (type 1), and any other text is sent as the content with type 2.
        int type = 2;
        QString content;
        if (text == nullptr) {
            type = 0;
            content = QStringLiteral("启动上报");
        } else if (*text == '\0') {
            type = 1;
            content = QStringLiteral("本地录制");
        } else {
            content = QString::fromUtf8(text);
        }
        {
            QMutexLocker lock(&m_mutex);
            m_reportType = type;
            m_reportContent = content;
        }
        // The lambda captures copies of type and content, so the thread never reads the members
        // just stored.
        start("reportVersionInfo",
              [type, content](ApiRequests& api) { api.reportVersionInfo(type, content); });
    } else if (std::strcmp(msg, "CHECK_VERSION") == 0) {
        start("checkVersionInfo", [](ApiRequests& api) { api.checkVersionInfo(); });
    } else if (std::strcmp(msg, "GET_PLUGIN_LIST") == 0) {
        start("getPluginList", [](ApiRequests& api) { api.getPluginList(); });
    } else if (std::strcmp(msg, "GET_DANMU_PLAT") == 0) {
        start("getTanPinJs", [](ApiRequests& api) { api.getTanPinJs(); });
    }
    return 1;
}

void NetWork::start(const char* what, std::function<void(ApiRequests&)> request) {
    ApiContext context;
    {
        QMutexLocker lock(&m_mutex);
        // With no server named nothing leaves the machine.
        if (m_hostAddr.isEmpty() || m_http == nullptr || m_common == nullptr)
            return;
        context.http = m_http;
        context.host = m_hostAddr;
        context.appName = m_appName;
        context.appVersion = m_appVersion;
    }
    // These pointers are copied outside the lock; only the fields that init rewrites are read
    // under it.
    context.common = m_common;
    context.config = m_config;
    context.log = m_log;
    context.sender = this;

    // A request's exceptions are caught inside its thread, because one escaping the thread would
    // end the process. std::thread's own system_error, raised when no thread can be made, is
    // caught outside and the request is dropped.
    try {
        // Each request ends within its HTTP time-outs, so a detached thread never lingers.
        std::thread([context, request, what] {
            try {
                ApiRequests api(context);
                request(api);
            } catch (const std::exception& error) {
                KS_LOG(context.log, "ERROR", "%s: %s", what, error.what());
            } catch (...) {
                KS_LOG(context.log, "ERROR", "%s: unknown failure", what);
            }
        }).detach();
    } catch (const std::system_error& error) {
        KS_LOG(m_log, "ERROR", "%s: no thread: %s", what, error.what());
    }
}
