#pragma once

#include <QByteArray>

class ICommon;

// The pieces every signed form shares.
namespace ApiSigning {

// Seconds from 1970-01-01 00:00 local time to now: the Unix time plus the local zone's offset
// from UTC (positive east of UTC), in decimal.
QByteArray now();

// q + "&sign=" + MD5(q + salt) in lowercase hex; empty when no hash could be made.
QByteArray signedBody(ICommon* common, const QByteArray& q);

}  // namespace ApiSigning
