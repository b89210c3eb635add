#pragma once

#include <QCoreApplication>
#include <QString>

// The text beside the audio offset box. Pure; any thread.
class AudioOffsetText {
    Q_DECLARE_TR_FUNCTIONS(AudioOffsetText)

public:
    // Empty for (about) zero, " (声音提前 v 秒)" for a positive and " (声音延迟 v 秒)" for a
    // negative offset, v in its shortest decimal form (a negative one keeps its minus sign).
    static QString forValue(double seconds);
};
