#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

#include "HttpLimits.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// One request with its own access manager. Lives on (and is used from) the thread that created
// it; other threads only read its state flags, which are atomic, and delete it when the list
// hands it to them (directly on its own thread, through deleteLater() elsewhere).
class Http : public QObject {
    Q_OBJECT
public:
    enum class Kind { Blocking, Async };

    Http(Kind kind, const HttpLimits& limits);
    ~Http() override;

    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Blocking: send, wait on a local event loop until the reply has finished (or a limit
    // aborted it) and return it. The reply belongs to this object.
    QNetworkReply* post_block(const QByteArray& url, const QByteArray& body);
    QNetworkReply* get_block(const QByteArray& url);

    // Asynchronous: the receiver's slots are invoked queued, on the receiver's thread.
    void post(const QByteArray& url, const QByteArray& body, QObject* receiver,
              const QByteArray& finishedSlot);
    void get(const QByteArray& url, QObject* receiver, const QByteArray& finishedSlot,
             const QByteArray& progressSlot);

    Kind kind() const { return m_kind; }
    // The reply has finished.
    bool is_done() const { return m_done.load(); }
    // A blocking call has returned its reply to the caller.
    bool is_handed_over() const { return m_handedOver.load(); }
    // Nobody will read the reply any more: the finished slot has returned, or there was no slot
    // to call, or the receiver is gone.
    bool is_consumed() const { return m_consumed->load(); }

private slots:
    void slot_replyFinished(QNetworkReply* reply);
    void slot_finished();
    void slot_progress(qint64 received, qint64 total);

private:
    QNetworkRequest make_request(const QByteArray& url) const;
    QNetworkReply* wait_for(QNetworkReply* reply);
    void start_async(QNetworkReply* reply, QObject* receiver, const QByteArray& finishedSlot,
                     const QByteArray& progressSlot);

    QNetworkAccessManager* m_manager;
    std::atomic<bool> m_done;
    QNetworkReply* m_reply;
    QPointer<QObject> m_receiver;
    QByteArray m_progressSlot;
    QByteArray m_finishedSlot;

    const Kind m_kind;
    const HttpLimits m_limits;
    std::atomic<bool> m_handedOver;
    // Shared with the queued call of the finished slot, which may run after this object is
    // handed to another thread for deletion.
    std::shared_ptr<std::atomic<bool>> m_consumed;
    QMetaObject::Connection m_receiverGone;
};
