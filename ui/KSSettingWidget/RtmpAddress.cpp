/*
 * Requires the case-sensitive prefix and at least three characters after it.
 */
#include "RtmpAddress.h"

bool RtmpAddress::isAcceptable(const QString& address) {
    return address.startsWith(QLatin1String("rtmp://"), Qt::CaseSensitive) && address.size() > 9;
}
