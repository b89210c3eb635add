#pragma once

#include <cstdint>
#include <vector>

// Amplitude of one frequency in a channel of interleaved 16-bit samples (Goertzel's algorithm):
// a full-scale sine of that frequency gives about 32767.
double toneAmplitude(const std::vector<int16_t>& interleaved, int channels, int channel, int rate,
                     double hz);
