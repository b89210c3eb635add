/*
 * Measures one frequency's amplitude in one channel of interleaved samples with a second-order
 * recurrence run over every frame.
 */
#include "Goertzel.h"

#include <cmath>

double toneAmplitude(const std::vector<int16_t>& interleaved, int channels, int channel, int rate,
                     double hz) {
    const size_t frames = interleaved.size() / size_t(channels);
    if (frames == 0)
        return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double s =
            interleaved[i * size_t(channels) + size_t(channel)] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // Doubling and dividing by the frame count scale a sine of peak A to about A; the max drops a
    // negative power left by rounding.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(frames);
}
