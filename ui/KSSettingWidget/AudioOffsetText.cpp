/*
 * Turns an audio offset in seconds into its label, empty within 1e-8 of zero.
 */
#include "AudioOffsetText.h"

QString AudioOffsetText::forValue(double seconds) {
    if (seconds > -1e-8 && seconds < 1e-8)
        return QString();
    const QString number = QString::number(seconds);
    if (seconds > 0)
        return tr(" (声音提前 %1 秒)").arg(number);
    return tr(" (声音延迟 %1 秒)").arg(number);
}
