#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QTimer>
#include <functional>

class QNetworkReply;

// Bounds of one download to a file.
struct FileDownloadLimits {
    qint64 maxBytes = 0;              // more than this (announced or arriving) refuses it
    int deadlineMs = 0;               // the whole download, however it trickles
    qint64 minBytesPerSecond = 0;     // averaged over each window; slower refuses it
    int rateWindowMs = 0;
};

// Streams one reply's body into a file as it arrives: nothing beyond a small read buffer is
// held in memory, the size cap is checked as bytes come, and the file exists under its name
// only once the body arrived whole (QSaveFile). `done` is called exactly once, with an empty
// text on success or the cause of the failure.
// Lives on, and is used from, the thread of its reply.
class FileDownload : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QString& error)>;

    FileDownload(QNetworkReply* reply, const QString& path, const FileDownloadLimits& limits,
                 Done done, QObject* parent);

private:
    void on_headers();
    void on_data();
    void on_rate_check();
    void on_finished();
    void fail(const QString& why);

    QNetworkReply* m_reply;
    QSaveFile m_file;
    FileDownloadLimits m_limits;
    Done m_done;
    QTimer m_deadline;
    QTimer m_rateCheck;
    qint64 m_received = 0;
    qint64 m_receivedAtWindowStart = 0;
    QString m_failure;
    bool m_reported = false;
};
