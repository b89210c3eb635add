#pragma once

#include <cstdint>

// Resamples 2-channel 16-bit microphone blocks from the capture rate to the system-sound rate
// with SoundTouch. The SoundTouch instance is rebuilt whenever the target rate changes, so a
// corrected "SYS_HOOK_FREQ" reaches the microphone path at the next recording.
// Thread contract: used by the microphone's thread only.
class MicResampler {
public:
    static const int kOutputBytes = 102400;

    explicit MicResampler(int sourceRate = 8000);
    ~MicResampler();

    MicResampler(const MicResampler&) = delete;
    MicResampler& operator=(const MicResampler&) = delete;

    // Resamples len bytes to targetRate; returns the output and its length in bytes. The output
    // stays valid until the next call.
    const int16_t* process(const int16_t* data, int len, int targetRate, int* outLen);
    void reset();  // forgets buffered input (a new recording); the next block rebuilds

    int targetRate() const { return m_targetRate; }
    int rebuilds() const { return m_rebuilds; }

private:
    void rebuild(int targetRate);

    void* m_handle;  // the SoundTouch instance
    int m_sourceRate;
    int m_targetRate;
    int m_rebuilds;
    int16_t m_output[kOutputBytes / 2];
};
