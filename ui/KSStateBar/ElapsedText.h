#pragma once

#include <QString>

// "hh:mm:ss" for an elapsed time in whole seconds. Hours keep counting past a day
// ("24:00:01", "100:00:00") instead of wrapping or turning empty; negative times show as 0.
QString elapsedText(qint64 seconds);
