#pragma once

#include <QAudioDevice>
#include <QAudioFormat>

// The closest format a device supports to the one wished: the wished rate, channel count and
// sample type brought into the device's ranges (the preferred type when the wished one is
// missing). Keeps what the device can do and changes as little as possible.
class NearestFormat {
public:
    static QAudioFormat of(const QAudioDevice& device, const QAudioFormat& wished);
};
