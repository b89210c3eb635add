// Signatures of plug-in archives: what verifies, what each refusal is called, and which keys are
// trusted. The keys are the ones kept for the tests (tests/fixtures/keys).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ArchiveSignature.h"
#include "StoreTestSupport.h"

namespace {

using ArchiveSignature::Verdict;

// A missing or unreadable file yields an empty array instead of failing here, so the problem shows
// up in the assertion that uses the result.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper; the calling test goes on unless it
// checks HasFatalFailure.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every key parsed from the development public-key file is added, so a file holding several keys
// gives several trusted keys.
TrustedKeys development_keys() {
    TrustedKeys keys;
    for (const QByteArray& key : TrustedKeys::parse(read_file(test_key_file("development", ".pub"))))
        keys.add(key);
    return keys;
}

// Every way an archive and its signature can disagree, each with its own name.
TEST(ArchiveSignature, EachRefusalIsNamedAndOnlyTheUntouchedSignedArchiveIsTrusted) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    // The 300000 bytes follow i*31+7 truncated to a char (i=1 gives 38), so the content varies and
    // a single flipped bit changes the digest.
    QByteArray bytes(300000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 + 7);
    write_file(archive, bytes);
    ASSERT_TRUE(sign_with_test_key(archive));
    const QByteArray signature = read_file(archive + ".sig");
    const TrustedKeys keys = development_keys();
    // Exactly one key is required, so the Trusted verdict can only come from the development key.
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(ArchiveSignature::verify(archive, signature, keys), Verdict::Trusted);

    const QString other = dir.filePath("b.zip");
    QByteArray changed = bytes;
    // Flips the lowest bit of byte 299000 (300000 - 1000) in a copy; the signature of the
    // untouched archive must then report Damaged.
    changed[bytes.size() - 1000] = static_cast<char>(changed[bytes.size() - 1000] ^ 1);
    write_file(other, changed);
    EXPECT_EQ(ArchiveSignature::verify(other, signature, keys), Verdict::Damaged);
    // The same bytes plus one appended byte must also report Damaged: a matching prefix is not
    // enough.
    write_file(other, bytes + "x");
    EXPECT_EQ(ArchiveSignature::verify(other, signature, keys), Verdict::Damaged);

    // An empty or whitespace-only signature counts as NotSigned, while text that is not a
    // signature, such as an HTML error page, counts as Damaged.
    EXPECT_EQ(ArchiveSignature::verify(archive, QByteArray(), keys), Verdict::NotSigned);
    EXPECT_EQ(ArchiveSignature::verify(archive, "  \n", keys), Verdict::NotSigned);
    EXPECT_EQ(ArchiveSignature::verify(archive, "<html>404</html>", keys), Verdict::Damaged);
    QByteArray cut = signature;
    // A signature with its last 10 bytes cut off is Damaged, not NotSigned.
    cut.chop(10);
    EXPECT_EQ(ArchiveSignature::verify(archive, cut, keys), Verdict::Damaged);

    // Signing again overwrites archive.sig, this time with the "unknown" key.
    ASSERT_TRUE(sign_with_test_key(archive, "unknown"));
    const QByteArray unknown = read_file(archive + ".sig");
    EXPECT_EQ(ArchiveSignature::verify(archive, unknown, keys), Verdict::UnknownKey);
    // With no trusted keys at all, the verdict is UnknownKey, not NotSigned.
    EXPECT_EQ(ArchiveSignature::verify(archive, unknown, TrustedKeys()), Verdict::UnknownKey);
    // The trusted key named in a signature made by another key: the bytes do not match.
    ArchiveSignature::Signature forged;
    // The unknown key's signature is parsed, given the trusted public key and formatted again; the
    // key lookup now succeeds but the signature bytes fail.
    ASSERT_TRUE(ArchiveSignature::parse(unknown, &forged));
    forged.publicKey = TrustedKeys::parse(read_file(test_key_file("development", ".pub"))).first();
    EXPECT_EQ(ArchiveSignature::verify(archive, ArchiveSignature::format(forged), keys),
              Verdict::Damaged);

    EXPECT_EQ(ArchiveSignature::reason(Verdict::NotSigned), "not signed");
    EXPECT_EQ(ArchiveSignature::reason(Verdict::UnknownKey), "signed by an unknown key");
    EXPECT_EQ(ArchiveSignature::reason(Verdict::Damaged), "damaged");
}

TEST(ArchiveSignature, TrustedKeysComeFromTheProgramsFileAndTheUsersPubFiles) {
    QTemporaryDir dir;
    const QByteArray development = read_file(test_key_file("development", ".pub"));
    const QByteArray unknown = read_file(test_key_file("unknown", ".pub"));
    // The program's file mixes a comment, a blank line, one real key and two junk lines;
    // programOnly having size 1 shows that the junk is skipped without error.
    write_file(dir.filePath("trusted-keys"), "# the program's keys\n\n" + development +
                                                 "not a key at all\nAAAA short\n");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("user")));
    write_file(dir.filePath("user/friend.pub"), unknown);
    // The user folder holds the same key twice, but only the .pub file counts, which gives the
    // total of 2 below.
    write_file(dir.filePath("user/ignored.txt"), unknown);

    const TrustedKeys programOnly = TrustedKeys::load(dir.filePath("trusted-keys"), QString());
    EXPECT_EQ(programOnly.size(), 1);
    const TrustedKeys both = TrustedKeys::load(dir.filePath("trusted-keys"), dir.filePath("user"));
    EXPECT_EQ(both.size(), 2);
    EXPECT_TRUE(both.contains(TrustedKeys::parse(unknown).first()));
    // Missing paths give an empty set instead of an error.
    EXPECT_EQ(TrustedKeys::load(dir.filePath("missing"), dir.filePath("missing")).size(), 0);
}

// The key file the program ships holds a key, and the build put it beside the program.
TEST(ArchiveSignature, ProgramShipsItsTrustedKeysBesideItself) {
    // KESTROVA_APP_DIR must point at the built program's folder; the stream message names the path
    // when the count is wrong.
    const QString shipped = qEnvironmentVariable("KESTROVA_APP_DIR") + "/trusted-keys";
    EXPECT_EQ(TrustedKeys::load(shipped, QString()).size(), 1) << qPrintable(shipped);
}

}  // namespace
