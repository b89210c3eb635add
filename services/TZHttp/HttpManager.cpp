#include "HttpManager.h"

#include "ILog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QThread>
#include <climits>

namespace {

// Null texts count as empty ones.
QByteArray text(const char* value) {
    return value != nullptr ? QByteArray(value) : QByteArray();
}

}  // namespace

HttpManager* HttpManager::m_inst = nullptr;

HttpLimits HttpLimits::fromEnvironment() {
    HttpLimits limits;
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KESTROVA_HTTP_TIMEOUT_MS", &ok);
    if (ok && ms > 0) {
        limits.idleTimeoutMs = ms;
        limits.blockingDeadlineMs = ms > INT_MAX / 6 ? INT_MAX : ms * 6;
    }
    const int window = qEnvironmentVariableIntValue("KESTROVA_DOWNLOAD_RATE_WINDOW_MS", &ok);
    if (ok && window > 0)
        limits.rateWindowMs = window;
    return limits;
}

HttpManager::HttpManager() {
    set_limits(HttpLimits::fromEnvironment());
}

HttpManager::~HttpManager() {
    // Only at the very end of the process (the plug-in object is never deleted before): no
    // request is running any more.
    for (Http* http : m_requests.take_all())
        delete http;
}

void HttpManager::init() {}

void HttpManager::set_limits(const HttpLimits& limits) {
    m_idleTimeoutMs.store(limits.idleTimeoutMs);
    m_blockingDeadlineMs.store(limits.blockingDeadlineMs);
    m_maxBlockingBytes.store(limits.maxBlockingBytes);
    m_downloadDeadlineMs.store(limits.downloadDeadlineMs);
    m_minBytesPerSecond.store(limits.minBytesPerSecond);
    m_rateWindowMs.store(limits.rateWindowMs);
}

HttpLimits HttpManager::limits() const {
    HttpLimits limits;
    limits.idleTimeoutMs = m_idleTimeoutMs.load();
    limits.blockingDeadlineMs = m_blockingDeadlineMs.load();
    limits.maxBlockingBytes = m_maxBlockingBytes.load();
    limits.downloadDeadlineMs = m_downloadDeadlineMs.load();
    limits.minBytesPerSecond = m_minBytesPerSecond.load();
    limits.rateWindowMs = m_rateWindowMs.load();
    return limits;
}

int HttpManager::live_requests() const {
    return m_requests.size();
}

int HttpManager::finished_requests() const {
    return m_requests.done_count();
}

Http* HttpManager::createHttp(Http::Kind kind) {
    QThread* current = QThread::currentThread();
    for (Http* old : m_requests.take_reclaimable(current)) {
        // A QObject is deleted on its own thread; an asynchronous request made on the GUI thread
        // may be reclaimed by a worker's call.
        if (old->thread() == current)
            delete old;
        else
            old->deleteLater();
    }

    // A refused address is logged where the program logs, once the host has given us a sink.
    Http* http = new Http(kind, limits(), [this](const QString& line) {
        if (ILog* log = m_log)
            log->log(line.toUtf8().constData());
    });
    m_requests.add(http);
    // A worker thread that ends makes no further request: its last reply goes with it.
    if (kind == Http::Kind::Blocking && current != QCoreApplication::instance()->thread()) {
        connect(
            current, &QThread::finished, http, [this, http] { reclaim_on_thread_end(http); },
            Qt::DirectConnection);
    }
    return http;
}

void HttpManager::reclaim_on_thread_end(Http* http) {
    if (m_requests.remove(http))
        delete http;
}

QNetworkReply* HttpManager::do_post_block(const char* url, const char* data) {
    return createHttp(Http::Kind::Blocking)->post_block(text(url), text(data));
}

QNetworkReply* HttpManager::do_get_block(const char* url, const char* query) {
    return createHttp(Http::Kind::Blocking)->get_block(text(url) + text(query));
}

void HttpManager::do_post(const char* url, const char* data, QObject* receiver,
                          const char* finishedSlot) {
    createHttp(Http::Kind::Async)->post(text(url), text(data), receiver, text(finishedSlot));
}

void HttpManager::do_get(const char* url, const char* query, QObject* receiver,
                         const char* finishedSlot) {
    // The query is appended exactly as the blocking GET does it.
    createHttp(Http::Kind::Async)
        ->get(text(url) + text(query), receiver, text(finishedSlot), QByteArray());
}

QByteArray* HttpManager::downLoad(const char* url) {
    QNetworkReply* reply = do_get_block(url, nullptr);
    return new QByteArray(reply->readAll());
}

void HttpManager::downLoad(const char* url, QObject* receiver, const char* finishedSlot,
                           const char* progressSlot) {
    createHttp(Http::Kind::Async)->get(text(url), receiver, text(finishedSlot), text(progressSlot));
}

void HttpManager::downloadToFile(const char* url, const char* path, qint64 maxBytes,
                                 QObject* receiver, const char* finishedSlot,
                                 const char* progressSlot) {
    const HttpLimits bounds = limits();
    FileDownloadLimits fileLimits;
    fileLimits.maxBytes = maxBytes;
    fileLimits.deadlineMs = bounds.downloadDeadlineMs;
    fileLimits.minBytesPerSecond = bounds.minBytesPerSecond;
    fileLimits.rateWindowMs = bounds.rateWindowMs;
    createHttp(Http::Kind::Async)
        ->get_to_file(text(url), QString::fromUtf8(text(path)), fileLimits, receiver,
                      text(finishedSlot), text(progressSlot));
}
