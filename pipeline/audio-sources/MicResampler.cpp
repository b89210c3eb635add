#include "MicResampler.h"

// The header declares the C entry points without extern "C" outside Windows.
extern "C" {
#include <SoundTouchDLL.h>
}

#include <algorithm>

namespace {

const int kChannels = 2;
const int kPieceBytes = 8192;

}  // namespace

MicResampler::MicResampler(int sourceRate)
    : m_handle(nullptr), m_sourceRate(sourceRate), m_targetRate(0), m_rebuilds(0), m_output{} {}

MicResampler::~MicResampler() {
    if (m_handle)
        soundtouch_destroyInstance(m_handle);
}

void MicResampler::rebuild(int targetRate) {
    if (m_handle)
        soundtouch_destroyInstance(m_handle);
    m_handle = soundtouch_createInstance();
    soundtouch_setChannels(m_handle, kChannels);
    soundtouch_setSampleRate(m_handle, static_cast<unsigned>(m_sourceRate));
    soundtouch_setRate(m_handle, float(m_sourceRate) / float(targetRate));
    m_targetRate = targetRate;
    ++m_rebuilds;
}

void MicResampler::reset() {
    // A fresh instance at the next block: clearing keeps SoundTouch's filter history.
    if (m_handle)
        soundtouch_destroyInstance(m_handle);
    m_handle = nullptr;
    m_targetRate = 0;
}

const int16_t* MicResampler::process(const int16_t* data, int len, int targetRate, int* outLen) {
    *outLen = 0;
    if (!data || len <= 0 || targetRate <= 0)
        return m_output;
    if (!m_handle || targetRate != m_targetRate)
        rebuild(targetRate);
    soundtouch_putSamples_i16(m_handle, data, static_cast<unsigned>(len / (2 * kChannels)));
    const int frameBytes = 2 * kChannels;
    int filled = 0;  // bytes
    while (filled < kOutputBytes) {
        const int room = std::min(kPieceBytes, kOutputBytes - filled) / frameBytes;
        if (room <= 0)
            break;
        unsigned got = soundtouch_receiveSamples_i16(m_handle, m_output + filled / 2, room);
        if (got == 0)
            break;
        filled += static_cast<int>(got) * frameBytes;
    }
    // Output that did not fit would pile up in SoundTouch and delay the microphone for good.
    if (filled >= kOutputBytes)
        soundtouch_clear(m_handle);
    *outLen = filled;
    return m_output;
}
