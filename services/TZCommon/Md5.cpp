/*
 * Hashes text, raw bytes or a file with Qt's MD5 and prints the 16 digest bytes as hex into a
 * malloc'd buffer through printDigest, whose byte mask picks the plain print (0xff) or the one
 * with the two low bits cleared (0xfc).
 */
#include "Md5.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDigestBytes = 16;
constexpr int kHexChars = 2 * kDigestBytes;
constexpr int kShortOffset = 8;
constexpr int kShortChars = 16;

// Each byte is masked, then its high and low nibble index the hex table; e.g. 0xa7 under mask 0xfc
// becomes 0xa4, printed "a4". Returns null when malloc fails.
char* printDigest(const unsigned char* digest, unsigned char byteMask) {
    static const char kHex[] = "0123456789abcdef";
    char* text = static_cast<char*>(std::malloc(kHexChars + 1));
    if (text == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < kDigestBytes; ++i) {
        const unsigned char byte = digest[i] & byteMask;
        text[2 * i] = kHex[byte >> 4];
        text[2 * i + 1] = kHex[byte & 0x0f];
    }
    text[kHexChars] = '\0';
    return text;
}

QByteArray digestOf(const char* data, qsizetype len) {
    return QCryptographicHash::hash(QByteArrayView(data, len), QCryptographicHash::Md5);
}

// The pointer is valid only while the QByteArray lives; the temporaries passed in here last until
// the whole call expression, PrintMD5 included, has finished.
const unsigned char* bytesOf(const QByteArray& digest) {
    return reinterpret_cast<const unsigned char*>(digest.constData());
}

}  // namespace

char* PrintMD5(const unsigned char digest[16]) {
    return digest == nullptr ? nullptr : printDigest(digest, 0xff);
}

char* PrintMD5_CzBk(const unsigned char digest[16]) {
    return digest == nullptr ? nullptr : printDigest(digest, 0xfc);
}

char* MD5String(char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return PrintMD5(bytesOf(digestOf(text, static_cast<qsizetype>(std::strlen(text)))));
}

char* MD5String_CzBk(char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return PrintMD5_CzBk(bytesOf(digestOf(text, static_cast<qsizetype>(std::strlen(text)))));
}

char* MD5BinData(unsigned char* data, unsigned long len) {
    if (data == nullptr && len != 0) {
        return nullptr;
    }
    // A null pointer with length 0 hashes no bytes, giving the digest of empty input.
    static const char kNothing = '\0';
    const char* bytes = data == nullptr ? &kNothing : reinterpret_cast<const char*>(data);
    return PrintMD5(bytesOf(digestOf(bytes, static_cast<qsizetype>(len))));
}

char* MD5File(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Streams the file, so large files are not loaded whole.
    if (!hash.addData(&file)) {
        return nullptr;
    }
    return PrintMD5(bytesOf(hash.result()));
}

void MD5_32_to_16(char* hex) {
    // strnlen stops looking at 33, so a longer text is rejected without scanning all of it.
    if (hex == nullptr || strnlen(hex, kHexChars + 1) != kHexChars) {
        return;
    }
    std::memmove(hex, hex + kShortOffset, kShortChars);
    hex[kShortChars] = '\0';
}
