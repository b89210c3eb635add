#include "ElapsedText.h"

QString elapsedText(qint64 seconds) {
    // QTime would give up at 24 hours; plain arithmetic keeps going.
    if (seconds < 0)
        seconds = 0;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg((seconds % 3600) / 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}
