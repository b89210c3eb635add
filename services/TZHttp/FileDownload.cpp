/*
 * Streams one network reply's body into a QSaveFile while enforcing a size cap, an overall
 * deadline and a minimum average rate, then reports one result text through the `done` callback.
 * The reply's three signals feed on_headers, on_data and on_finished, and the two timers feed fail
 * and on_rate_check. Every refusal goes through fail, which records the first cause in m_failure,
 * discards the partial file and aborts the reply. Aborting finishes the reply, so the report is
 * made in on_finished, where m_reported guards against a second run.
 */
#include "FileDownload.h"

#include <QNetworkReply>

#include "TransportPolicy.h"

namespace {

// What the network layer may hold for us between two reads.
constexpr qint64 kReadBufferBytes = 256 * 1024;

}  // namespace

FileDownload::FileDownload(QNetworkReply* reply, const QString& path,
                           const FileDownloadLimits& limits, Done done, QObject* parent)
    : QObject(parent), m_reply(reply), m_file(path), m_limits(limits), m_done(std::move(done)) {
    // Without a bound the reply buffers whatever the server sends until it is read.
    reply->setReadBufferSize(kReadBufferBytes);
    // The header check can refuse an oversized body before any of it is read.
    connect(reply, &QNetworkReply::metaDataChanged, this, &FileDownload::on_headers);
    connect(reply, &QNetworkReply::readyRead, this, &FileDownload::on_data);
    connect(reply, &QNetworkReply::finished, this, &FileDownload::on_finished);
    if (!m_file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(path, m_file.errorString()));
    // The lambda reports the deadline in whole seconds, so 90500 ms reads as "90 s".
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("download not finished within %1 s").arg(m_limits.deadlineMs / 1000));
    });
    if (m_limits.deadlineMs > 0)
        m_deadline.start(m_limits.deadlineMs);
    connect(&m_rateCheck, &QTimer::timeout, this, &FileDownload::on_rate_check);
    if (m_limits.minBytesPerSecond > 0 && m_limits.rateWindowMs > 0)
        m_rateCheck.start(m_limits.rateWindowMs);
}

// Content-Length may be missing, which leaves the QVariant invalid; the byte count in on_data
// still enforces the cap then.
void FileDownload::on_headers() {
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && m_limits.maxBytes > 0 && length.toLongLong() > m_limits.maxBytes) {
        fail(QStringLiteral("archive too large: %1 bytes announced, at most %2")
                 .arg(length.toLongLong())
                 .arg(m_limits.maxBytes));
    }
}

// The loop drains everything available until read returns 0 or -1. Each chunk is counted before it
// is written, so a chunk that crosses the cap never reaches the file.
void FileDownload::on_data() {
    if (!m_failure.isEmpty())
        return;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = m_reply->read(buffer, sizeof buffer);
        if (got <= 0)
            return;
        m_received += got;
        if (m_limits.maxBytes > 0 && m_received > m_limits.maxBytes) {
            fail(QStringLiteral("archive too large: more than %1 bytes").arg(m_limits.maxBytes));
            return;
        }
        if (m_file.write(buffer, got) != got) {
            fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
            return;
        }
    }
}

// m_received is counted from construction, so the first window covers the time since the
// constructor.
void FileDownload::on_rate_check() {
    const qint64 moved = m_received - m_receivedAtWindowStart;
    m_receivedAtWindowStart = m_received;
    // Multiplying before dividing keeps short windows exact: 1024 B/s over 500 ms wants 512 bytes,
    // where dividing first would want 0. With the defaults of 1024 B/s and 20000 ms, at least
    // 20480 bytes must arrive per window.
    const qint64 wanted = m_limits.minBytesPerSecond * m_limits.rateWindowMs / 1000;
    if (moved < wanted) {
        fail(QStringLiteral("download too slow: %1 bytes in %2 s, at least %3 B/s needed")
                 .arg(moved)
                 .arg(m_limits.rateWindowMs / 1000.0)
                 .arg(m_limits.minBytesPerSecond));
    }
}

// Only the first cause is kept. cancelWriting makes a later commit discard the file.
void FileDownload::fail(const QString& why) {
    if (!m_failure.isEmpty())
        return;
    m_failure = why;
    m_file.cancelWriting();
    // Finishes the reply at once (synchronously), which reports through on_finished.
    if (!m_reply->isFinished())
        m_reply->abort();
    else
        on_finished();
}

void FileDownload::on_finished() {
    if (m_reported)
        return;
    m_deadline.stop();
    m_rateCheck.stop();
    // After abort the reply's own error only says it was cancelled, so a redirect refusal stored
    // as a property on the reply is preferred.
    if (m_failure.isEmpty() && m_reply->error() != QNetworkReply::NoError) {
        const QString refusal = m_reply->property(TransportPolicy::kRefusalProperty).toString();
        m_failure = refusal.isEmpty() ? m_reply->errorString() : refusal;
    }
    if (m_failure.isEmpty()) {
        // Bytes that arrived after the last readyRead are drained before the file is committed
        // under its final name.
        on_data();
        if (m_failure.isEmpty() && !m_file.commit())
            m_failure = QStringLiteral("cannot write %1: %2").arg(m_file.fileName(),
                                                                  m_file.errorString());
    }
    if (!m_failure.isEmpty())
        m_file.cancelWriting();
    m_reported = true;
    m_done(m_failure);
}
