/*
 * Scales blocks of 16-bit samples in place by a volume in percent and measures their mean absolute
 * amplitude, where a full-scale sine reads 1.0. apply does both, but returns a level only on every
 * period-th call and nothing on the others.
 */
#include "LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace {

// Mean absolute value of a sine of amplitude 32767: 32767 * 2 / pi.
const double kFullScaleSineMean = 32767.0 * 2.0 / M_PI;

}  // namespace

// A zero or negative period becomes 1, so such a meter reports every block.
LevelMeter::LevelMeter(int period) : m_period(std::max(1, period)), m_counter(0) {}

void LevelMeter::scale(int16_t* samples, int count, int volume) {
    if (volume >= 100)
        return;  // unity gain leaves every sample as it is
    const double gain = std::max(0, volume) / 100.0;
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(samples[i] * gain);  // truncates toward zero
}

double LevelMeter::level(const int16_t* samples, int count) {
    if (count <= 0)
        return 0.0;
    int64_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += std::abs(int(samples[i]));
    return double(sum) / count / kFullScaleSineMean;
}

std::optional<double> LevelMeter::apply(int16_t* samples, int len, int volume) {
    // len counts bytes, two per sample; an odd last byte is ignored.
    const int count = len / 2;
    if (!samples || count <= 0)
        return std::nullopt;
    scale(samples, count, volume);
    if (++m_counter < m_period)
        return std::nullopt;
    m_counter = 0;
    return level(samples, count);
}
