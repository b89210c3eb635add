#pragma once

// The sample rates the AAC encoder takes, and the one the system sound is recorded at when the
// sound server runs at another (8 to 192 kHz and anything between). Pure functions, any thread.
namespace EncoderRates {

constexpr int kFallbackRate = 48000;

// True when FFmpeg's AAC encoder accepts rate.
bool accepts(int rate);
// rate itself when accepted, else kFallbackRate.
int usable(int rate);

}  // namespace EncoderRates
