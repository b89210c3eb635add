#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// Detached Ed25519 signatures of plug-in archives and upgrade packages (libsodium).
//
// The signature is Ed25519ph (RFC 8032: Ed25519 over the SHA-512 of the bytes), so an archive is
// verified while it is read in pieces and never held in memory whole. It travels beside the
// archive as "<archive>.sig", a short text file:
//
//     kestrova-signature ed25519ph
//     key <base64 of the 32-byte public key>
//     signature <base64 of the 64-byte signature>
//
// Naming the key lets a refusal say why: a key that is not trusted ("signed by an unknown key")
// is told apart from bytes that do not match ("damaged").
// Plain functions and values: safe from any thread.

// The public keys an installation trusts: the program's own file under its install tree and
// the user's folder of added keys. A key file holds one key a line, the base64 of its 32 bytes,
// optionally followed by a space and a comment; empty lines and lines starting with "#" are
// skipped, and so is a line that is not a key.
class TrustedKeys {
public:
    // The keys of `shippedFile` and of every "*.pub" file in `userFolder` (either may be missing).
    static TrustedKeys load(const QString& shippedFile, const QString& userFolder);
    // The keys one key file text holds.
    static QList<QByteArray> parse(const QByteArray& text);

    void add(const QByteArray& publicKey) { m_keys.insert(publicKey); }
    bool contains(const QByteArray& publicKey) const { return m_keys.contains(publicKey); }
    int size() const { return static_cast<int>(m_keys.size()); }

private:
    QSet<QByteArray> m_keys;
};

namespace ArchiveSignature {

enum class Verdict { Trusted, NotSigned, UnknownKey, Damaged };

// "not signed", "signed by an unknown key", "damaged"; empty for Trusted. Log and command-line
// texts; the windows show translated ones.
QString reason(Verdict verdict);

// A signature file is a few lines: anything longer is not one.
constexpr qint64 kMaxSignatureBytes = 4096;
constexpr const char* kSuffix = ".sig";

struct Signature {
    QByteArray publicKey;  // 32 bytes
    QByteArray signature;  // 64 bytes
};

// False when the text is not a signature file.
bool parse(const QByteArray& text, Signature* out);
QByteArray format(const Signature& signature);

// Checks `archive` against the text of its signature file (empty: not signed).
// `detail` (when given) gets a line for the log.
Verdict verify(const QString& archive, const QByteArray& signatureText, const TrustedKeys& keys,
               QString* detail = nullptr);

// Signs `archive` with a secret key as written by make_key_pair(); false with *error.
bool sign(const QString& archive, const QByteArray& secretKeyText, Signature* out,
          QString* error);

// A new key pair: the secret key's text (base64 of libsodium's 64-byte secret key) and the
// public key's line for a key file.
bool make_key_pair(QByteArray* secretKeyText, QByteArray* publicKeyLine, const QString& comment);

}  // namespace ArchiveSignature
