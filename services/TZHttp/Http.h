#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "FileDownload.h"
#include "HttpLimits.h"
#include "TransportPolicy.h"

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

    // log: where refused addresses are reported (may be empty; stderr gets them anyway).
    Http(Kind kind, const HttpLimits& limits, PolicyAccessManager::Log log = {});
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

    // Asynchronous GET streamed into the file `path`; the receiver's finishedSlot gets a QString,
    // empty on success, else the cause (nothing is left at `path` then).
    void get_to_file(const QByteArray& url, const QString& path, const FileDownloadLimits& limits,
                     QObject* receiver, const QByteArray& finishedSlot,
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
    // Calls the receiver's finished slot through `call`, queued on the receiver's thread, and
    // marks the request consumed once it ran (or the receiver is gone).
    void deliver(std::function<void(QObject* target, const char* slot)> call);
    void report_file_result(const QString& result);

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
