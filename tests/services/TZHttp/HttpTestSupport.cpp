/*
 * Implements the HTTP test helpers. ReplyReceiver's slots append records to two lists under one
 * mutex, and its accessors return copies taken under the same lock, so the test thread can read
 * while slots run elsewhere. HttpTest starts the local server before each test and builds request
 * URLs on its base address.
 */
#include "HttpTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>

QList<ReplyReceiver::Finished> ReplyReceiver::finished() const {
    QMutexLocker lock(&m_mutex);
    return m_finished;
}

QList<ReplyReceiver::Progress> ReplyReceiver::progress() const {
    QMutexLocker lock(&m_mutex);
    return m_progress;
}

void ReplyReceiver::slot_download_finished(void* reply) {
    auto* r = static_cast<QNetworkReply*>(reply);
    // The body and error are read inside the slot, on the receiver's thread. The QPointer lets
    // tests check later whether the manager has deleted the reply.
    Finished f{QThread::currentThread(), r->readAll(), r->error(), QPointer<QNetworkReply>(r)};
    QMutexLocker lock(&m_mutex);
    m_finished.append(f);
}

void ReplyReceiver::slot_progress(qint64 received, qint64 total) {
    QMutexLocker lock(&m_mutex);
    m_progress.append({QThread::currentThread(), received, total});
}

void HttpTest::SetUp() {
    QString error;
    // An ASSERT in SetUp ends the test before its body runs if the server cannot start.
    ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
}

QByteArray HttpTest::url(const char* path) const {
    return m_server.base_url().toUtf8() + path;
}
