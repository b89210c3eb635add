#pragma once

#include <QObject>
#include <QString>

#include "ArchiveSignature.h"

class IHttpManager;

// Downloads an archive and its detached signature ("<url>.sig") to the disk through the HTTP
// client (streamed, size-capped, https:// or loopback only), checks the SHA-256 the offer names
// and then the signature against the trusted keys, before anyone unpacks or runs it. What is
// refused is removed from the disk. Used by the plug-in store and the upgrader.
// Called on the GUI thread only; the HTTP client calls its slots queued on that thread.
class SignedDownload : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        enum class Kind { Trusted, Failed, Refused };
        Kind kind = Kind::Failed;
        QString userReason;  // translated cause of a refusal, for the window
        QString logReason;   // "not signed", "SHA-256 mismatch", "insecure address", ...
        QString detail;      // for the log
    };

    SignedDownload(IHttpManager* http, QObject* parent);

    // Starts one download into `path` (and "<path>.sig"); `sha256` is lower-case hex or empty.
    void start(const QString& url, const QString& path, qint64 maxBytes, const QString& sha256,
               const TrustedKeys& keys);

signals:
    void progress(qint64 received, qint64 total);
    void finished(const SignedDownload::Outcome& outcome);

public slots:
    void slot_progress(qint64 received, qint64 total);
    void slot_archive(const QString& error);
    void slot_signature(const QString& error);

private:
    void end(Outcome::Kind kind, const QString& userReason, const QString& logReason,
             const QString& detail);

    IHttpManager* m_http;
    QString m_url;
    QString m_path;
    QString m_sha256;
    TrustedKeys m_keys;
};
