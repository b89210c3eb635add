#pragma once

#include <QString>

// "hh:mm:ss" for a number of seconds. The hours keep counting past 23 ("24:00:01",
// "100:00:00"), so a long recording never shows an empty time; negative values show as 00:00:00.
QString elapsedText(qint64 seconds);
