/*
 * Builds recording destinations: file paths by plain concatenation, and RTMP addresses joined to
 * their stream key.
 */
#include "MovieTarget.h"

namespace MovieTarget {

QString fileTarget(const QString& folder, const QString& fileName, const QString& format) {
    return folder + QLatin1Char('/') + fileName + format;
}

bool isRtmpUrl(const QString& url) {
    return url.startsWith(QLatin1String("rtmp://"), Qt::CaseInsensitive);
}

QString liveTarget(const QString& url, const QString& key) {
    QString target = url;
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    target += key;
    if (target.endsWith(QLatin1Char('/')))
        target.chop(1);
    return target;
}

}  // namespace MovieTarget
