/*
 * Wraps one request on its own PolicyAccessManager. Blocking calls spin a local QEventLoop in
 * wait_for until the reply finishes or a limit aborts it. Asynchronous calls record the receiver
 * and slot names and relay the reply's signals through deliver, queued onto the receiver's thread.
 * Three flags (done, handed over, consumed) are what HttpRequestList reads from other threads to
 * decide when this object may be deleted. The consumed flag sits in a shared_ptr so a queued call
 * can still set it after this object is gone.
 */
#include "Http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

// The manager is a child of this object, so it is deleted with it, and so are the replies it
// parents.
Http::Http(Kind kind, const HttpLimits& limits, PolicyAccessManager::Log log)
    : m_manager(new PolicyAccessManager(std::move(log), this)),
      m_done(false),
      m_reply(nullptr),
      m_kind(kind),
      m_limits(limits),
      m_handedOver(false),
      m_consumed(std::make_shared<std::atomic<bool>>(false)) {
    // The manager's finished fires for any reply it made; the object makes one request, so this
    // marks that request done.
    connect(m_manager, &QNetworkAccessManager::finished, this, &Http::slot_replyFinished);
}

Http::~Http() {
    // The receiver may outlive this object; its destroyed() must not reach a stale flag holder.
    QObject::disconnect(m_receiverGone);
}

QNetworkRequest Http::make_request(const QByteArray& url) const {
    QNetworkRequest request(QUrl(QString::fromUtf8(url)));
    // A server that accepts and then says nothing must not hold a caller for ever.
    request.setTransferTimeout(m_limits.idleTimeoutMs);
    return request;
}

QNetworkReply* Http::post_block(const QByteArray& url, const QByteArray& body) {
    QNetworkRequest request = make_request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    return wait_for(m_manager->post(request, body));
}

QNetworkReply* Http::get_block(const QByteArray& url) {
    return wait_for(m_manager->get(make_request(url)));
}

// The loop quits on the manager's finished, which follows the reply's own finished, so m_done is
// already set when the loop returns.
QNetworkReply* Http::wait_for(QNetworkReply* reply) {
    m_reply = reply;
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(m_manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);

        // The idle time-out alone would let a trickling server keep the caller for ever.
        QTimer deadline;
        deadline.setSingleShot(true);
        // Abort finishes the reply, which quits the loop. The timer and the loop are locals, so
        // the deadline cannot reach the reply after this returns.
        connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline.start(m_limits.blockingDeadlineMs);

        const qint64 maxBytes = m_limits.maxBlockingBytes;
        // With the default of 64 MiB, progress reporting 67108865 bytes aborts the reply.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 got) {
            if (got > maxBytes)
                reply->abort();
        });

        if (!reply->isFinished())
            loop.exec();
    }
    // Set even when a limit aborted the reply. From then on, the next request made on this thread
    // lets the list delete this object, and the returned reply goes with it.
    m_handedOver.store(true);
    return reply;
}

void Http::post(const QByteArray& url, const QByteArray& body, QObject* receiver,
                const QByteArray& finishedSlot) {
    QNetworkRequest request = make_request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    start_async(m_manager->post(request, body), receiver, finishedSlot, QByteArray());
}

void Http::get(const QByteArray& url, QObject* receiver, const QByteArray& finishedSlot,
               const QByteArray& progressSlot) {
    start_async(m_manager->get(make_request(url)), receiver, finishedSlot, progressSlot);
}

// An Http object carries one request, so the receiver and slot fields are simply overwritten.
void Http::start_async(QNetworkReply* reply, QObject* receiver, const QByteArray& finishedSlot,
                       const QByteArray& progressSlot) {
    m_receiver = receiver;
    m_finishedSlot = finishedSlot;
    m_progressSlot = progressSlot;
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &Http::slot_finished);
    connect(reply, &QNetworkReply::downloadProgress, this, &Http::slot_progress);
}

void Http::slot_replyFinished(QNetworkReply*) {
    m_done.store(true);
}

// The slot is looked up by name and must take (qint64, qint64). A receiver that was deleted reads
// as null through the QPointer.
void Http::slot_progress(qint64 received, qint64 total) {
    QObject* receiver = m_receiver.data();
    if (receiver == nullptr || m_progressSlot.isEmpty())
        return;
    QMetaObject::invokeMethod(receiver, m_progressSlot.constData(), Qt::QueuedConnection,
                              Q_ARG(qint64, received), Q_ARG(qint64, total));
}

void Http::slot_finished() {
    QNetworkReply* reply = m_reply;
    // The receiver's slot gets the reply as a void* and must cast it back. The reply stays alive
    // until the flag says consumed.
    deliver([reply](QObject* target, const char* slot) {
        QMetaObject::invokeMethod(target, slot, Qt::DirectConnection,
                                  Q_ARG(void*, static_cast<void*>(reply)));
    });
}

void Http::deliver(std::function<void(QObject* target, const char* slot)> call) {
    // QNetworkAccessManager::finished follows the reply's own finished(); set done here too so
    // the flags never say "consumed" before "done".
    m_done.store(true);
    QObject* receiver = m_receiver.data();
    // With nobody to call, the reply is consumed at once, so the finished request becomes
    // reclaimable.
    if (receiver == nullptr || m_finishedSlot.isEmpty()) {
        m_consumed->store(true);
        return;
    }
    // The reply must outlive the slot call, so "consumed" is set only once the slot returned.
    // If the receiver goes away first, its queued call goes with it and destroyed() says so.
    std::shared_ptr<std::atomic<bool>> consumed = m_consumed;
    // The connection has no context object, so the lambda runs directly in the destroying thread.
    // It is kept in m_receiverGone so the destructor can cut it.
    m_receiverGone = connect(receiver, &QObject::destroyed, [consumed] { consumed->store(true); });
    QPointer<QObject> target(receiver);
    const QByteArray slot = m_finishedSlot;
    QMetaObject::invokeMethod(
        receiver,
        [target, slot, call, consumed] {
            // The QPointer re-checks the receiver at the moment the queued call runs.
            if (target)
                call(target.data(), slot.constData());
            consumed->store(true);
        },
        Qt::QueuedConnection);
}

// Progress still goes through slot_progress. The end goes through FileDownload and
// report_file_result instead of slot_finished, so the receiver gets a QString rather than the
// reply.
void Http::get_to_file(const QByteArray& url, const QString& path,
                       const FileDownloadLimits& limits, QObject* receiver,
                       const QByteArray& finishedSlot, const QByteArray& progressSlot) {
    m_receiver = receiver;
    m_finishedSlot = finishedSlot;
    m_progressSlot = progressSlot;
    m_reply = m_manager->get(make_request(url));
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Http::slot_progress);
    // The FileDownload is a child of this object and is deleted with it. The manager's finished
    // still sets m_done through the constructor's connection.
    new FileDownload(m_reply, path, limits,
                     [this](const QString& result) { report_file_result(result); }, this);
}

void Http::report_file_result(const QString& result) {
    deliver([result](QObject* target, const char* slot) {
        // The finished slot must therefore take a QString.
        QMetaObject::invokeMethod(target, slot, Qt::DirectConnection, Q_ARG(QString, result));
    });
}
