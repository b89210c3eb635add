/*
 * Encodes with Qt's Base64 and decodes after filtering the input itself. Whitespace is dropped,
 * reading stops at the first '=', and any other character outside the alphabet rejects the whole
 * text.
 */
#include "Base64.h"

#include <QByteArray>
#include <cstring>

namespace Base64 {
namespace {

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

bool isSkippedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string encode(const char* text) {
    if (text == nullptr) {
        return std::string();
    }
    const QByteArray encoded =
        QByteArray(text, static_cast<qsizetype>(std::strlen(text))).toBase64();
    return encoded.toStdString();
}

std::string decode(const char* text) {
    if (text == nullptr) {
        return std::string();
    }
    QByteArray symbols;
    // Example: "QU JD" leaves the symbols QUJD, which give "ABC"; "QQ==" stops at "=" with QQ,
    // which gives "A".
    for (const char* p = text; *p != '\0' && *p != '='; ++p) {
        if (isSkippedSpace(*p)) {
            continue;
        }
        if (!inAlphabet(*p)) {
            return std::string();
        }
        symbols.append(*p);
    }
    // Qt decodes unpadded groups the same way as padded ones.
    const QByteArray bytes = QByteArray::fromBase64(symbols);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace Base64
