/*
 * Runs a two-step fetch and check. start() has the HTTP client fetch the archive. slot_archive()
 * turns the client's error text into a refusal or failure, or else fetches the same URL with the
 * signature suffix added to its path. slot_signature() checks the optional SHA-256 and then the
 * signature, and end() emits a single Outcome. The url, path, hash and keys stored by start() are
 * the state both slots read, so a second start() before finished() replaces them. Every end that
 * is not Trusted removes both files.
 */
#include "SignedDownload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

#include "IHttpManager.h"
#include "StoreTrust.h"

namespace {

// How the HTTP client's refusal of an address and its size cap begin.
constexpr const char* kInsecureAddress = "insecure address refused";
constexpr const char* kTooLarge = "archive too large";

// Each archive has one signature file beside it: the archive path with ArchiveSignature::kSuffix
// appended.
QString signature_path(const QString& path) {
    return path + QLatin1String(ArchiveSignature::kSuffix);
}

}  // namespace

SignedDownload::SignedDownload(IHttpManager* http, QObject* parent)
    : QObject(parent), m_http(http) {}

void SignedDownload::start(const QString& url, const QString& path, qint64 maxBytes,
                           const QString& sha256, const TrustedKeys& keys) {
    m_url = url;
    m_path = path;
    m_sha256 = sha256;
    m_keys = keys;
    // Clears a file left at this path by an earlier run, so it is never taken as this archive's
    // signature.
    QFile::remove(signature_path(path));
    // Without a client nothing is fetched, but end() still emits finished and removes whatever
    // lies at path.
    if (!m_http) {
        end(Outcome::Kind::Failed, {}, QStringLiteral("download failed"),
            QStringLiteral("no HTTP client"));
        return;
    }
    // The slots are passed by name. The client calls slot_archive with an error string, which is
    // empty on success, and slot_progress with byte counts.
    m_http->downloadToFile(url.toUtf8().constData(), path.toUtf8().constData(), maxBytes, this,
                           "slot_archive", "slot_progress");
}

void SignedDownload::slot_progress(qint64 received, qint64 total) {
    emit progress(received, total);
}

void SignedDownload::slot_archive(const QString& error) {
    // The error text is matched by prefix, so detail after the known opening still selects Refused
    // with a translated reason. Any other non-empty text is a plain failure with no user reason.
    if (error.startsWith(QLatin1String(kInsecureAddress))) {
        end(Outcome::Kind::Refused, tr("地址不安全（只允许 https://）"),
            QStringLiteral("insecure address"), error);
        return;
    }
    if (error.startsWith(QLatin1String(kTooLarge))) {
        end(Outcome::Kind::Refused, tr("文件过大"), QStringLiteral("too large"), error);
        return;
    }
    if (!error.isEmpty()) {
        end(Outcome::Kind::Failed, {}, QStringLiteral("download failed"), error);
        return;
    }
    QUrl signature(m_url);
    signature.setPath(signature.path() + QLatin1String(ArchiveSignature::kSuffix));
    // The size cap here is the signature limit, not maxBytes, and there is no progress slot.
    // slot_signature receives this fetch's error text.
    m_http->downloadToFile(signature.toString().toUtf8().constData(),
                           signature_path(m_path).toUtf8().constData(),
                           ArchiveSignature::kMaxSignatureBytes, this, "slot_signature", nullptr);
}

void SignedDownload::slot_signature(const QString& error) {
    // The hash step runs first, and only when a hash was given. An archive that cannot be opened
    // or read counts as a mismatch. toHex() yields lower-case, so m_sha256 must be lower-case to
    // match.
    if (!m_sha256.isEmpty()) {
        QFile archive(m_path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const bool read = archive.open(QIODevice::ReadOnly) && hash.addData(&archive);
        const QString actual = QString::fromLatin1(hash.result().toHex());
        if (!read || actual != m_sha256) {
            end(Outcome::Kind::Refused, tr("SHA-256 校验和不符"), QStringLiteral("SHA-256 mismatch"),
                QStringLiteral("expected %1, got %2").arg(m_sha256, actual));
            return;
        }
    }
    // A signature that cannot be fetched (none on the server) counts as none.
    QByteArray signatureText;
    QFile signatureFile(signature_path(m_path));
    if (error.isEmpty() && signatureFile.open(QIODevice::ReadOnly))
        signatureText = signatureFile.read(ArchiveSignature::kMaxSignatureBytes);
    // The fetch error is the starting detail. verify receives it by pointer and may change it
    // before it reaches the log.
    QString detail = error;
    const ArchiveSignature::Verdict verdict =
        ArchiveSignature::verify(m_path, signatureText, m_keys, &detail);
    // Every verdict other than Trusted is a refusal, and both the window text and the log reason
    // come from the verdict.
    if (verdict != ArchiveSignature::Verdict::Trusted) {
        end(Outcome::Kind::Refused, StoreTrust::verdictText(verdict),
            ArchiveSignature::reason(verdict), detail);
        return;
    }
    // On success both files stay at m_path and its signature path for the caller.
    end(Outcome::Kind::Trusted, {}, {}, detail);
}

void SignedDownload::end(Outcome::Kind kind, const QString& userReason, const QString& logReason,
                         const QString& detail) {
    // Removal comes before the signal, so a slot on finished never finds a refused archive at
    // m_path.
    if (kind != Outcome::Kind::Trusted) {
        // Nothing refused or broken stays on the disk to be picked up later.
        QFile::remove(m_path);
        QFile::remove(signature_path(m_path));
    }
    Outcome outcome;
    outcome.kind = kind;
    outcome.userReason = userReason;
    outcome.logReason = logReason;
    outcome.detail = detail;
    emit finished(outcome);
}
