/*
 * Signs and verifies archives with libsodium's Ed25519ph, feeding each file through a SHA-512
 * state in 256 KiB pieces, and reads and writes the three-line signature text and the trusted key
 * files. verify() refuses in a fixed order (empty text, unparsable text, untrusted key, libsodium
 * not started, unreadable file, mismatching bytes), so a signature from an unknown key never
 * causes the archive to be read. SecretBytes and SignState zero their contents on destruction, so
 * secret keys and hash state do not outlive the call that used them.
 */
#include "ArchiveSignature.h"

#include <sodium.h>

#include <QDir>
#include <QFile>

namespace {

constexpr const char* kHeader = "kestrova-signature ed25519ph";
// Only the first 1 MiB of each key file is read; later lines are never parsed.
constexpr qint64 kMaxKeyFileBytes = 1024 * 1024;

bool sodium_ready() {
    // sodium_init() is safe to call more than once and from several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Secret bytes wiped when they go.
class SecretBytes {
public:
    explicit SecretBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    const QByteArray& bytes() const { return m_bytes; }
    // Writable access so libsodium can write a new secret key straight into the buffer that is
    // wiped later.
    unsigned char* data() { return reinterpret_cast<unsigned char*>(m_bytes.data()); }

private:
    QByteArray m_bytes;
};

// The state of one Ed25519ph computation (SHA-512 of everything fed so far); wiped when it goes.
class SignState {
public:
    // Starts the SHA-512 prehash; crypto_sign_update feeds it, and one crypto_sign_final_create or
    // crypto_sign_final_verify ends it.
    SignState() { crypto_sign_init(&m_state); }
    ~SignState() { sodium_memzero(&m_state, sizeof m_state); }
    SignState(const SignState&) = delete;
    SignState& operator=(const SignState&) = delete;
    crypto_sign_state* get() { return &m_state; }

private:
    crypto_sign_state m_state;
};

QByteArray base64_field(const QByteArray& text, int size) {
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // The decoded length must match exactly: a 32-byte key is 44 base64 characters and passes for
    // a public key, while a decoding error or any other length yields an empty array, which
    // callers treat as no value.
    return decoded && decoded.decoded.size() == size ? decoded.decoded : QByteArray();
}

// Feeds the whole file into `state` in pieces; false when it cannot be read.
bool feed_file(const QString& path, SignState& state) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the `got` bytes of each read are hashed, so the uninitialised rest of the buffer never
    // reaches the state.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        crypto_sign_update(state.get(), reinterpret_cast<const unsigned char*>(buffer.constData()),
                           static_cast<unsigned long long>(got));
    }
}

}  // namespace

QList<QByteArray> TrustedKeys::parse(const QByteArray& text) {
    QList<QByteArray> keys;
    // trimmed() also removes a trailing '\r', so files with CRLF line ends parse the same.
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Only the first space-separated word is decoded; the rest is the comment. The line is
        // non-empty here, so first() always has an element.
        const QByteArray key = base64_field(line.split(' ').first(), crypto_sign_PUBLICKEYBYTES);
        if (!key.isEmpty())
            keys << key;
    }
    return keys;
}

TrustedKeys TrustedKeys::load(const QString& shippedFile, const QString& userFolder) {
    TrustedKeys keys;
    // The shipped file comes first, then the user's "*.pub" files in name order; keys go into a
    // set, so a key listed twice counts once.
    QStringList files{shippedFile};
    if (!userFolder.isEmpty()) {
        const QDir folder(userFolder);
        for (const QString& name : folder.entryList({QStringLiteral("*.pub")}, QDir::Files, QDir::Name))
            files << folder.filePath(name);
    }
    for (const QString& path : std::as_const(files)) {
        QFile file(path);
        // A missing or unreadable file is skipped, which leaves fewer keys rather than an error.
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& key : parse(file.read(kMaxKeyFileBytes)))
            keys.add(key);
    }
    return keys;
}

namespace ArchiveSignature {

QString reason(Verdict verdict) {
    switch (verdict) {
    case Verdict::Trusted:
        return {};
    case Verdict::NotSigned:
        return QStringLiteral("not signed");
    case Verdict::UnknownKey:
        return QStringLiteral("signed by an unknown key");
    case Verdict::Damaged:
        return QStringLiteral("damaged");
    }
    return {};
}

bool parse(const QByteArray& text, Signature* out) {
    // Trimming removes the final newline that format() writes, so its output splits into exactly
    // three lines.
    const QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() != 3 || lines[0].trimmed() != kHeader || !lines[1].startsWith("key ") ||
        !lines[2].startsWith("signature "))
        return false;
    // mid(4) and mid(10) skip "key " and "signature "; a field that does not decode to 32 or 64
    // bytes stays empty, and parse returns false.
    out->publicKey = base64_field(lines[1].mid(4), crypto_sign_PUBLICKEYBYTES);
    out->signature = base64_field(lines[2].mid(10), crypto_sign_BYTES);
    return !out->publicKey.isEmpty() && !out->signature.isEmpty();
}

QByteArray format(const Signature& signature) {
    return QByteArray(kHeader) + "\nkey " + signature.publicKey.toBase64() + "\nsignature " +
           signature.signature.toBase64() + "\n";
}

Verdict verify(const QString& archive, const QByteArray& signatureText, const TrustedKeys& keys,
               QString* detail) {
    const auto say = [detail](Verdict verdict, const QString& why) {
        if (detail)
            *detail = why;
        return verdict;
    };
    // Whitespace-only text counts as not signed rather than damaged.
    if (signatureText.trimmed().isEmpty())
        return say(Verdict::NotSigned, QStringLiteral("no signature"));
    Signature signature;
    if (!parse(signatureText, &signature))
        return say(Verdict::Damaged, QStringLiteral("the signature file is not readable"));
    // Trust is checked before the archive is hashed, so an untrusted key gives UnknownKey even
    // when the bytes would match.
    if (!keys.contains(signature.publicKey)) {
        return say(Verdict::UnknownKey,
                   QStringLiteral("key ") + QString::fromLatin1(signature.publicKey.toBase64()) +
                       QStringLiteral(" is not among the trusted keys"));
    }
    if (!sodium_ready())
        return say(Verdict::Damaged, QStringLiteral("libsodium could not start"));
    SignState state;
    if (!feed_file(archive, state))
        return say(Verdict::Damaged, QStringLiteral("cannot read ") + archive);
    // A mutable copy, because crypto_sign_final_verify takes a non-const signature pointer.
    QByteArray sig = signature.signature;
    const int failed = crypto_sign_final_verify(
        state.get(), reinterpret_cast<unsigned char*>(sig.data()),
        reinterpret_cast<const unsigned char*>(signature.publicKey.constData()));
    // A nonzero result is a mismatch, reported as Damaged like an unreadable file; only the detail
    // text tells them apart.
    if (failed)
        return say(Verdict::Damaged, QStringLiteral("the signature does not match the bytes"));
    return say(Verdict::Trusted, QStringLiteral("signed by a trusted key"));
}

bool sign(const QString& archive, const QByteArray& secretKeyText, Signature* out,
          QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!sodium_ready())
        return fail(QStringLiteral("libsodium could not start"));
    // The text must decode to libsodium's 64-byte secret key; the decoded bytes are wiped when
    // sign() returns.
    const SecretBytes secret(base64_field(secretKeyText, crypto_sign_SECRETKEYBYTES));
    if (secret.bytes().isEmpty())
        return fail(QStringLiteral("not a secret key"));
    SignState state;
    if (!feed_file(archive, state))
        return fail(QStringLiteral("cannot read ") + archive);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // The length output is null because an Ed25519 signature is always crypto_sign_BYTES long.
    crypto_sign_final_create(state.get(), reinterpret_cast<unsigned char*>(signature.data()),
                             nullptr,
                             reinterpret_cast<const unsigned char*>(secret.bytes().constData()));
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    // The public key is taken from the secret key, so the signature file names exactly the key
    // that signed.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<const unsigned char*>(secret.bytes().constData()));
    out->publicKey = publicKey;
    out->signature = signature;
    return true;
}

bool make_key_pair(QByteArray* secretKeyText, QByteArray* publicKeyLine, const QString& comment) {
    if (!sodium_ready())
        return false;
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    SecretBytes secret(QByteArray(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized));
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()), secret.data());
    *secretKeyText = secret.bytes().toBase64() + "\n";
    *publicKeyLine = publicKey.toBase64();
    // The comment follows a single space, the separator TrustedKeys::parse uses to split the key
    // from its comment.
    if (!comment.isEmpty())
        *publicKeyLine += ' ' + comment.toUtf8();
    *publicKeyLine += '\n';
    return true;
}

}  // namespace ArchiveSignature
