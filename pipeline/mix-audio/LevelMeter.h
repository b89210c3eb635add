#pragma once

#include <cstdint>
#include <optional>

// Applies a volume to a block in place and measures its loudness for a level meter.
// The level is the mean absolute amplitude scaled so that a full-scale sine reads 1.0; a meter
// reports only every period-th block it measures.
// Thread contract: one instance per delivery path, used by that path's source thread only.
class LevelMeter {
public:
    explicit LevelMeter(int period);

    // Scales the block by volume/100 (truncating toward zero) and returns the level when this
    // block is the one to report.
    std::optional<double> apply(int16_t* samples, int len, int volume);

    static void scale(int16_t* samples, int count, int volume);
    static double level(const int16_t* samples, int count);

private:
    int m_period;
    int m_counter;
};
