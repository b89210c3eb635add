#pragma once

#include <QObject>
#include <atomic>

#include "Http.h"
#include "HttpLimits.h"
#include "HttpRequestList.h"
#include "IHttpManager.h"

// The HTTP client plug-in object. Safe from any thread: the request list locks itself, each
// request object lives on the thread that asked for it, and the limits are atomic. Blocking calls
// need no event loop of the caller (they run their own); asynchronous ones need the calling
// thread's event loop, and call the receiver on the receiver's thread.
class HttpManager : public QObject, public IHttpManager {
    Q_OBJECT
public:
    HttpManager();
    ~HttpManager() override;

    static HttpManager* m_inst;

    void init() override;

    QNetworkReply* do_post_block(const char* url, const char* data) override;
    QNetworkReply* do_get_block(const char* url, const char* query) override;
    void do_post(const char* url, const char* data, QObject* receiver,
                 const char* finishedSlot) override;
    void do_get(const char* url, const char* query, QObject* receiver,
                const char* finishedSlot) override;
    QByteArray* downLoad(const char* url) override;
    void downLoad(const char* url, QObject* receiver, const char* finishedSlot,
                  const char* progressSlot) override;
    void downloadToFile(const char* url, const char* path, qint64 maxBytes, QObject* receiver,
                        const char* finishedSlot, const char* progressSlot) override;

    void set_limits(const HttpLimits& limits);
    HttpLimits limits() const;
    // Request objects not yet reclaimed.
    int live_requests() const;
    // Of those, the ones whose reply has finished.
    int finished_requests() const;

private:
    Http* createHttp(Http::Kind kind);
    void reclaim_on_thread_end(Http* http);

    HttpRequestList m_requests;
    std::atomic<int> m_idleTimeoutMs;
    std::atomic<int> m_blockingDeadlineMs;
    std::atomic<qint64> m_maxBlockingBytes;
    std::atomic<int> m_downloadDeadlineMs;
    std::atomic<qint64> m_minBytesPerSecond;
    std::atomic<int> m_rateWindowMs;
};
