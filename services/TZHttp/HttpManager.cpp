#include "HttpManager.h"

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
}

HttpLimits HttpManager::limits() const {
    HttpLimits limits;
    limits.idleTimeoutMs = m_idleTimeoutMs.load();
    limits.blockingDeadlineMs = m_blockingDeadlineMs.load();
    limits.maxBlockingBytes = m_maxBlockingBytes.load();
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

    Http* http = new Http(kind, limits());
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
