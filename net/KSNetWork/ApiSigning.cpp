/*
 * Builds the two parts a signed request needs: a timestamp in local-time seconds, and the form
 * with an MD5 signature of the form plus a fixed salt appended.
 */
#include "ApiSigning.h"

#include <QDateTime>
#include <cstdlib>

#include "ICommon.h"

namespace ApiSigning {
namespace {

const char kSalt[] = "pq7rvx-mz%!*+[";

}  // namespace

QByteArray now() {
    const QDateTime local = QDateTime::currentDateTime();
    // For a zone eight hours east of UTC, this adds 28800 to the Unix time.
    return QByteArray::number(local.toSecsSinceEpoch() + local.offsetFromUtc());
}

QByteArray signedBody(ICommon* common, const QByteArray& q) {
    QByteArray salted = q + kSalt;
    char* hash = common->MD5String(salted.data());
    if (hash == nullptr)
        return QByteArray();
    const QByteArray sign(hash);
    // MD5String returns a heap string that the caller frees; it is copied into sign first.
    std::free(hash);
    if (sign.size() != 32)
        return QByteArray();
    return q + "&sign=" + sign;
}

}  // namespace ApiSigning
