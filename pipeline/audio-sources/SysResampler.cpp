/*
 * Converts interleaved stereo S16 audio between two rates with libswresample. One context is kept
 * across calls and rebuilt only when either rate changes. The output lands in a member vector that
 * every call reuses, so the returned pointer lasts only until the next call.
 */
#include "SysResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

void SysResampler::SwrFree::operator()(SwrContext* swr) const {
    swr_free(&swr);
}

SysResampler::SysResampler() = default;
SysResampler::~SysResampler() = default;

const int16_t* SysResampler::process(const int16_t* data, int len, int fromRate, int toRate,
                                     int* outLen) {
    *outLen = 0;
    // If the build fails, m_swr is reset, so the next call tries again instead of using a context
    // for other rates.
    if (!m_swr || fromRate != m_fromRate || toRate != m_toRate) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, toRate, &stereo,
                                AV_SAMPLE_FMT_S16, fromRate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            m_swr.reset();
            return nullptr;
        }
        m_swr.reset(swr);
        m_fromRate = fromRate;
        m_toRate = toRate;
    }
    // A stereo S16 frame is 4 bytes: 1764 bytes make 441 frames, and leftover bytes are dropped.
    const int inFrames = len / 4;
    // This is an upper bound that includes samples the context still holds from earlier calls.
    const int capacity = swr_get_out_samples(m_swr.get(), inFrames);
    if (capacity <= 0)
        return nullptr;
    m_output.resize(size_t(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_output.data())};
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(data)};
    // Fewer frames than the rate ratio suggests may come back, because the filter keeps some input
    // buffered for the next call.
    const int frames = swr_convert(m_swr.get(), out, capacity, in, inFrames);
    if (frames <= 0)
        return nullptr;
    *outLen = frames * 4;
    return m_output.data();
}
