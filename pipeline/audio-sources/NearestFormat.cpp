/*
 * Adjusts the wished format field by field; if the device still rejects the result, its preferred
 * format is returned.
 */
#include "NearestFormat.h"

#include <algorithm>

QAudioFormat NearestFormat::of(const QAudioDevice& device, const QAudioFormat& wished) {
    if (device.isNull())
        return wished;
    QAudioFormat nearest = wished;
    nearest.setSampleRate(
        std::clamp(wished.sampleRate(), device.minimumSampleRate(),
                   std::max(device.minimumSampleRate(), device.maximumSampleRate())));
    nearest.setChannelCount(
        std::clamp(wished.channelCount(), device.minimumChannelCount(),
                   std::max(device.minimumChannelCount(), device.maximumChannelCount())));
    if (!device.supportedSampleFormats().contains(wished.sampleFormat()))
        nearest.setSampleFormat(device.preferredFormat().sampleFormat());
    return device.isFormatSupported(nearest) ? nearest : device.preferredFormat();
}
