/*
 * Sends blocking HTTP POSTs to the product server for version checks, usage reports, the plug-in
 * list and the TanPin script, and publishes the answers as global variables through ICommon. Each
 * request builds its query from identity() and url(). It then goes through post(), or through
 * postSigned(), which first wraps the query with ApiSigning::signedBody(). The reply body comes
 * back through JsonAnswer::untilNul(), or nothing comes back on any failure. checkVersionInfo()
 * calls downLoadDiffFile() only when the server reports a newer version. getTanPinJs() first
 * republishes the stored TanPin text and sends its update time. All services and settings come
 * from the ApiContext copied in the constructor.
 */
#include "ApiRequests.h"

#include <QNetworkReply>
#include <QVariantList>
#include <QVariantMap>
#include <string>

#include "ApiSigning.h"
#include "ICommon.h"
#include "IConfig.h"
#include "IHttpManager.h"
#include "ILog.h"
#include "JsonAnswer.h"

namespace {

// Member names copied from each plug-in object into the published map, each read as a string
// through JsonAnswer::stringMember().
const char* const kPluginFields[] = {
    "id",     "product_name", "plugin_name", "plugin_version", "download_url", "plugin_detail",
    "is_pay", "pay_amount",   "create_time", "plugin_size"};

// Copies by explicit length, so bytes after an embedded NUL in text are kept.
QByteArray utf8(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace

ApiRequests::ApiRequests(const ApiContext& context) : m_context(context) {}

QByteArray ApiRequests::url(const char* rest) const {
    return m_context.host.toUtf8() + "/prod/" + m_context.appName.toUtf8() + "/" + rest;
}

QByteArray ApiRequests::identity(bool withUserName) const {
    ICommon* common = m_context.common;
    // mac, version and computerName go into every identity. Within this file only
    // reportVersionInfo() asks for userName as well.
    QByteArray q = "mac=" + utf8(common->getMacAddr()) +
                   "&version=" + m_context.appVersion.toUtf8() +
                   "&computerName=" + utf8(common->getComputerName());
    if (withUserName)
        q += "&userName=" + utf8(common->getUserName());
    return q;
}

std::optional<QByteArray> ApiRequests::post(const char* what, const QByteArray& url,
                                            const QByteArray& body) {
    QNetworkReply* reply = m_context.http->do_post_block(url.constData(), body.constData());
    // A null reply counts as a failed request and logs nothing here.
    if (reply == nullptr)
        return std::nullopt;
    if (reply->error() != QNetworkReply::NoError) {
        KS_LOG(m_context.log, "ERROR", "%s: %s", what, reply->errorString().toUtf8().constData());
        return std::nullopt;
    }
    // The reply is fully buffered by now; a larger answer is not this protocol's.
    if (reply->bytesAvailable() > JsonAnswer::kMaxAnswerBytes) {
        KS_LOG(m_context.log, "ERROR", "%s: answer of %lld bytes ignored", what,
               static_cast<long long>(reply->bytesAvailable()));
        return std::nullopt;
    }
    // The body is read whole only after both checks pass.
    return JsonAnswer::untilNul(reply->readAll());
}

std::optional<QByteArray> ApiRequests::postSigned(const char* what, const QByteArray& url,
                                                  const QByteArray& q) {
    const QByteArray body = ApiSigning::signedBody(m_context.common, q);
    // An empty body means signing failed, so the request is not sent at all.
    if (body.isEmpty()) {
        KS_LOG(m_context.log, "ERROR", "%s: no signature", what);
        return std::nullopt;
    }
    return post(what, url, body);
}

void ApiRequests::finished(const char* what) {
    KS_LOG(m_context.log, "INFOR", "%s finished", what);
}

void ApiRequests::reportVersionInfo(int type, const QString& content) {
    // useState is always "1" and time comes from ApiSigning::now(); content is appended as given.
    const QByteArray q = identity(true) + "&useState=" + "1" + "&type=" + QByteArray::number(type) +
                         "&content=" + content.toUtf8() + "&time=" + ApiSigning::now();
    const std::optional<QByteArray> answer =
        postSigned("reportVersionInfo", url("useReport/v1?"), q);
    Json::Value root;
    // The answer is only checked for parsing and none of its members is used. A failed request has
    // already logged in post().
    if (answer && !JsonAnswer::parse(*answer, &root))
        KS_LOG(m_context.log, "ERROR", "reportVersionInfo: answer does not parse");
    // Logged as finished whether or not the request succeeded, as in the other requests here.
    finished("reportVersionInfo");
}

void ApiRequests::checkVersionInfo() {
    // Sent unsigned, unlike the usage report, plug-in list and TanPin requests.
    const std::optional<QByteArray> answer = post("checkVersionInfo", url("getProductInfo?"),
                                                  "version=" + m_context.appVersion.toUtf8());
    Json::Value root;
    if (answer && JsonAnswer::parse(*answer, &root) && root.isObject()) {
        const QString version = JsonAnswer::stringMember(root, "version");
        // Plain code-unit comparison, as the server's version texts are compared everywhere.
        if (m_context.appVersion < version) {
            // For example, app version "1.10" and server "1.9" compare '1' < '9' at the third
            // unit, so "1.9" counts as newer.
            ICommon* common = m_context.common;
            common->setGlobalVar("NEW_VERSION", version);
            common->setGlobalVar("UPDATE_TIME", JsonAnswer::stringMember(root, "updateTime"));
            common->setGlobalVar("UPDATE_NOTE", JsonAnswer::stringMember(root, "updateNote"));
            common->setGlobalVar("DOWNLOAD_URL", JsonAnswer::stringMember(root, "downloadPath"));
            // Reached only for a newer version, so the diff and the FIND_NEW_VERSION message
            // follow only then.
            downLoadDiffFile();
        }
    }
    finished("checkVersionInfo");
}

void ApiRequests::downLoadDiffFile() {
    const std::optional<QByteArray> answer =
        post("downLoadDiffFile", url("getVersionDiff?version=") + m_context.appVersion.toUtf8(),
             QByteArray());
    Json::Value root;
    // An empty or unparseable answer leaves UPDATE_DIFF unset and sends no message.
    if (!answer || answer->isEmpty() || !JsonAnswer::parse(*answer, &root))
        return;
    // Publishes the raw answer text, not the parsed tree.
    m_context.common->setGlobalVar("UPDATE_DIFF", QString::fromUtf8(*answer));
    IConfig* config = m_context.config;
    // Reminders count as off only when the setting exists and reads true; with no config they stay
    // on.
    const bool remindersOff = config != nullptr && config->contains("UPDATEWIDGET/cb_remind") &&
                              config->read("UPDATEWIDGET/cb_remind").toBool();
    if (!remindersOff)
        m_context.sender->send_msg("TZMain", "FIND_NEW_VERSION", nullptr);
}

void ApiRequests::getPluginList() {
    const QByteArray q = identity(false) + "&time=" + ApiSigning::now();
    const std::optional<QByteArray> answer = postSigned("getPluginList", url("getPlugin?"), q);
    Json::Value root;
    // An answer that is not a JSON array leaves PLUGIN_LIST as it was.
    if (answer && JsonAnswer::parse(*answer, &root) && root.isArray()) {
        QVariantList list;
        for (const Json::Value& element : root) {
            // Something that is not a plug-in description cannot be offered for download.
            if (!element.isObject())
                continue;
            QVariantMap plugin;
            for (const char* field : kPluginFields)
                plugin.insert(QString::fromLatin1(field), JsonAnswer::stringMember(element, field));
            list.append(plugin);
        }
        // The whole list replaces the previous one, even when filtering left it empty.
        m_context.common->setGlobalVar("PLUGIN_LIST", list);
    }
    finished("getPluginList");
}

qint64 ApiRequests::publishStoredTanPin() {
    IConfig* config = m_context.config;
    // Returns 0 when nothing usable is stored, and getTanPinJs() then sends 0 as the time.
    if (config == nullptr || !config->contains("Help/TanPinString"))
        return 0;
    const QByteArray stored = config->read("Help/TanPinString").toString().toUtf8();
    // The setting holds the Base64 answer that getTanPinJs() stored, decoded here into JSON text.
    const QByteArray decoded = utf8(m_context.common->Base64Decode(stored.constData()));
    Json::Value root;
    // updateTime must be a JSON string holding a base-10 integer: "12345" gives 12345, while "12a"
    // makes this return 0.
    if (!JsonAnswer::parse(decoded, &root) || !root.isObject() || !root["updateTime"].isString())
        return 0;
    bool ok = false;
    const qint64 time = JsonAnswer::stringMember(root, "updateTime").toLongLong(&ok, 10);
    if (!ok)
        return 0;
    // Published only after the time parses, so a stored text with a bad time is neither sent nor
    // published.
    m_context.common->setGlobalVar("TanPinString", QString::fromUtf8(decoded));
    return time;
}

void ApiRequests::getTanPinJs() {
    const qint64 time = publishStoredTanPin();
    const QByteArray q = identity(false) + "&time=" + QByteArray::number(time);
    const std::optional<QByteArray> answer = postSigned("getTanPinJs", url("barrageJs?"), q);
    if (answer) {
        // The answer arrives as Base64. The decoded JSON is published, while the raw answer is
        // what config keeps, matching what publishStoredTanPin() decodes.
        const QByteArray decoded = utf8(m_context.common->Base64Decode(answer->constData()));
        Json::Value root;
        // An answer without a non-empty "list" array keeps the previously published and stored
        // script.
        if (JsonAnswer::parse(decoded, &root) && root.isObject() && root["list"].isArray() &&
            root["list"].size() >= 1) {
            m_context.common->setGlobalVar("TanPinString", QString::fromUtf8(decoded));
            if (m_context.config != nullptr)
                m_context.config->write("Help/TanPinString", QString::fromUtf8(*answer));
        }
    }
    finished("getTanPinJs");
}
