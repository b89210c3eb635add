#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>

#include "HttpManager.h"
#include "VendorServer.h"
#include "WaitUntil.h"

// Records what the HTTP client's queued slot calls delivered. Its slots run on its own thread;
// the test reads the records through the accessors, which lock.
class ReplyReceiver : public QObject {
    Q_OBJECT
public:
    struct Finished {
        QThread* thread;
        QByteArray body;
        QNetworkReply::NetworkError error;
        QPointer<QNetworkReply> reply;
    };
    struct Progress {
        QThread* thread;
        qint64 received;
        qint64 total;
    };

    QList<Finished> finished() const;
    QList<Progress> progress() const;

public slots:
    void slot_download_finished(void* reply);
    void slot_progress(qint64 received, qint64 total);

private:
    mutable QMutex m_mutex;
    QList<Finished> m_finished;
    QList<Progress> m_progress;
};

// A real server plus a manager of our own.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override;
    QByteArray url(const char* path) const;

    VendorServer m_server;
    HttpManager m_manager;
};
