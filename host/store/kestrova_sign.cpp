// kestrova-sign: the publisher's tool for plug-in archives and upgrade packages.
//
//   kestrova-sign keygen SECRET_FILE PUBLIC_FILE [COMMENT]   make a key pair
//   kestrova-sign sign SECRET_FILE ARCHIVE                   write ARCHIVE.sig
//   kestrova-sign verify KEY_FILE ARCHIVE                    check ARCHIVE.sig against KEY_FILE
//
// Exit status: 0 done (verify: trusted), 1 refused or failed, 2 bad arguments.

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "ArchiveSignature.h"

namespace {

// Prints to stderr with the tool's prefix and returns exit status 1, so callers can write return
// fail(...).
int fail(const QString& text) {
    std::fprintf(stderr, "kestrova-sign: %s\n", qUtf8Printable(text));
    return 1;
}

// ok reports only whether the open succeeded. A file longer than limit yields just its first limit
// bytes.
QByteArray read_all(const QString& path, qint64 limit, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.read(limit) : QByteArray();
}

// QSaveFile writes to a temporary file and commit() renames it over path, so a failed write leaves
// any earlier file as it was.
bool write_all(const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Set before the rename: a secret key is never readable by others, not even for a moment.
    file.setPermissions(mode);
    return file.commit();
}

int keygen(const QStringList& args) {
    QByteArray secret;
    QByteArray publicLine;
    // args.value(4) is empty when no comment was given, since value() returns a default past the
    // end.
    if (!ArchiveSignature::make_key_pair(&secret, &publicLine, args.value(4)))
        return fail(QStringLiteral("libsodium could not start"));
    // Checked before anything is written, so an existing secret key is never replaced. The public
    // file at args[3] is overwritten through QSaveFile.
    if (QFile::exists(args[2]))
        return fail(QStringLiteral("%1 exists; not overwriting a key").arg(args[2]));
    if (!write_all(args[2], secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write ") + args[2]);
    // The public line is readable by group and others, unlike the owner-only secret above.
    if (!write_all(args[3], publicLine, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write ") + args[3]);
    // No newline is added here, so the output ends however publicLine ends.
    std::printf("public key: %s", publicLine.constData());
    return 0;
}

int sign(const QStringList& args) {
    bool ok = false;
    // At most 4096 bytes are read. Whether they form a valid key is left to
    // ArchiveSignature::sign.
    const QByteArray secret = read_all(args[2], 4096, &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read ") + args[2]);
    ArchiveSignature::Signature signature;
    QString error;
    if (!ArchiveSignature::sign(args[3], secret, &signature, &error))
        return fail(error);
    const QString target = args[3] + QLatin1String(ArchiveSignature::kSuffix);
    if (!write_all(target, ArchiveSignature::format(signature),
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write ") + target);
    std::printf("signed: %s\n", qUtf8Printable(target));
    return 0;
}

int verify(const QStringList& args) {
    bool ok = false;
    const QByteArray keyText = read_all(args[2], 1024 * 1024, &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read ") + args[2]);
    TrustedKeys keys;
    // Every key parse finds is added, so one key file may hold several keys.
    for (const QByteArray& key : TrustedKeys::parse(keyText))
        keys.add(key);
    // ok is not checked. A missing signature file yields empty bytes, and verify gives its verdict
    // on that.
    const QByteArray signature = read_all(args[3] + QLatin1String(ArchiveSignature::kSuffix),
                                          ArchiveSignature::kMaxSignatureBytes, &ok);
    QString detail;
    const ArchiveSignature::Verdict verdict =
        ArchiveSignature::verify(args[3], signature, keys, &detail);
    if (verdict != ArchiveSignature::Verdict::Trusted)
        return fail(ArchiveSignature::reason(verdict) + QStringLiteral(": ") + detail);
    std::printf("trusted: %s\n", qUtf8Printable(args[3]));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    // The counts include the program name and the command. So keygen takes two or three operands,
    // and sign and verify exactly two.
    if (command == QLatin1String("keygen") && (args.size() == 4 || args.size() == 5))
        return keygen(args);
    if (command == QLatin1String("sign") && args.size() == 4)
        return sign(args);
    if (command == QLatin1String("verify") && args.size() == 4)
        return verify(args);
    // Any unknown command or wrong operand count falls through to this usage text and exit status
    // 2.
    std::fprintf(stderr,
                 "usage: kestrova-sign keygen SECRET_FILE PUBLIC_FILE [COMMENT]\n"
                 "       kestrova-sign sign SECRET_FILE ARCHIVE\n"
                 "       kestrova-sign verify KEY_FILE ARCHIVE\n");
    return 2;
}
