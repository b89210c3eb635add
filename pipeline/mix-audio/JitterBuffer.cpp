#include "JitterBuffer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

const int kChannels = 2;
const int64_t kNanosPerSecond = 1000000000;

int16_t clip(int sum) {
    return static_cast<int16_t>(std::clamp(sum, -32768, 32767));
}

int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t framesAt(int rate, int ms) {
    return int64_t(rate) * ms / 1000;
}

// The converter's and the mixer's scratch: one per thread that uses it.
std::vector<int16_t>& scratch(std::size_t frames) {
    thread_local std::vector<int16_t> buffer;
    if (buffer.size() < frames * kChannels)
        buffer.resize(frames * kChannels);
    return buffer;
}

}  // namespace

void JitterBuffer::FifoFree::operator()(AVAudioFifo* fifo) const {
    av_audio_fifo_free(fifo);
}

void JitterBuffer::SwrFree::operator()(SwrContext* swr) const {
    swr_free(&swr);
}

JitterBuffer::JitterBuffer(int mixRate)
    : m_mixRate(std::max(mixRate, 1)),
      m_fifo(av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, kChannels,
                                 int(framesAt(m_mixRate, kCapacityMs / 4)))) {}

JitterBuffer::~JitterBuffer() = default;

bool JitterBuffer::prepareConverter(int rate) {
    if (m_swr && m_swrRate == rate)
        return true;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, m_mixRate, &stereo,
                            AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0) {
        swr_free(&swr);
        return false;
    }
    // Always through the resampler, also at equal rates: drift correction needs it.
    av_opt_set_int(swr, "flags", SWR_FLAG_RESAMPLE, 0);
    if (swr_init(swr) < 0) {
        swr_free(&swr);
        return false;
    }
    m_swr.reset(swr);
    m_swrRate = rate;
    return true;
}

bool JitterBuffer::push(const int16_t* samples, int frames, int rate, int64_t firstNs) {
    if (!samples || frames <= 0 || rate <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_fifo || !prepareConverter(rate))
        return false;
    const int capacity = swr_get_out_samples(m_swr.get(), frames);
    if (capacity <= 0)
        return false;
    std::vector<int16_t>& converted = scratch(std::size_t(capacity));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted.data())};
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int got = swr_convert(m_swr.get(), out, capacity, in, frames);
    if (got < 0)
        return false;
    void* planes[1] = {converted.data()};
    if (got > 0 && av_audio_fifo_write(m_fifo.get(), planes, got) < got)
        return false;
    m_counts.framesIn += got;
    m_windowHadInput = true;
    if (firstNs != 0)
        m_latenessNs = std::max(m_latenessNs, monotonicNs() - firstNs);
    // The newest frame out of the converter is the block's last, less the converter's delay.
    if (firstNs != 0)
        m_tailNs = firstNs + int64_t(frames) * kNanosPerSecond / rate -
                   swr_get_delay(m_swr.get(), kNanosPerSecond);
    else if (m_tailNs != 0)
        m_tailNs += int64_t(got) * kNanosPerSecond / m_mixRate;
    // More than the capacity waits: the source ran far ahead of the mixer (a stalled clock).
    // Only then is sound dropped, the oldest first, and counted.
    const int64_t excess = av_audio_fifo_size(m_fifo.get()) - framesAt(m_mixRate, kCapacityMs);
    if (excess > 0) {
        av_audio_fifo_drain(m_fifo.get(), int(excess));
        m_counts.droppedFrames += excess;
    }
    return true;
}

int JitterBuffer::align(int64_t wantNs, int frames) {
    const int fill = av_audio_fifo_size(m_fifo.get());
    if (fill == 0)
        return 0;
    const int64_t headNs = m_tailNs - int64_t(fill) * kNanosPerSecond / m_mixRate;
    const int64_t offsetNs = headNs - wantNs;
    // Sound that starts (or starts again after a silence) is placed exactly; while it plays on,
    // the stamps' jitter is left to the drift correction.
    if (m_playing && std::abs(offsetNs) <= int64_t(kAlignMs) * 1000000) {
        m_windowOffsetNs += offsetNs;
        ++m_windowOffsets;
        return 0;
    }
    const int64_t offsetFrames = offsetNs * m_mixRate / kNanosPerSecond;
    if (offsetFrames < 0) {
        // Captured before the time wanted: it arrived too late to be heard in its place.
        const int late = int(std::min<int64_t>(-offsetFrames, fill));
        av_audio_fifo_drain(m_fifo.get(), late);
        m_counts.lateFrames += late;
        return 0;
    }
    return int(std::min<int64_t>(offsetFrames, frames));
}

int JitterBuffer::mixInto(int16_t* out, int frames, int64_t* firstNs, int64_t wantNs) {
    if (firstNs)
        *firstNs = 0;
    if (!out || frames <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool placed = wantNs != 0 && m_tailNs != 0 && m_fifo;
    // Placed by capture times the wanted time decides when sound plays, not the cushion.
    const int lead = placed ? align(wantNs, frames) : 0;
    const int fill = m_fifo ? av_audio_fifo_size(m_fifo.get()) : 0;
    if (placed)
        m_playing = fill > 0 && lead < frames;
    else if (!m_playing && fill >= framesAt(m_mixRate, kCushionMs))
        m_playing = true;
    int taken = 0;
    if (m_playing) {
        taken = std::min(fill, frames - lead);
        std::vector<int16_t> &block = scratch(std::size_t(std::max(taken, 0)));
        void* planes[1] = {block.data()};
        taken = std::max(av_audio_fifo_read(m_fifo.get(), planes, taken), 0);
        int16_t* to = out + std::size_t(lead) * kChannels;
        for (int i = 0; i < taken * kChannels; ++i)
            to[i] = clip(int(to[i]) + int(block[i]));
        if (firstNs && taken > 0 && m_tailNs != 0)
            *firstNs = m_tailNs - int64_t(fill) * kNanosPerSecond / m_mixRate;
        if (!placed && taken < frames)
            m_playing = false;  // ran dry: fill up to the cushion again before playing on
        if (placed)
            m_playing = taken > 0;  // placed exactly again after a take without sound
        // What is left after the take is the cushion against the next late block. Only ticks
        // that play count for the drift: filling up is low on purpose.
        const int64_t left = fill - taken;
        m_windowMinFill = m_windowMinFill < 0 ? left : std::min(m_windowMinFill, left);
    }
    m_counts.framesOut += taken;
    m_counts.silentFrames += frames - taken;
    correctDrift(frames);
    return taken;
}

void JitterBuffer::correctDrift(int frames) {
    m_windowFrames += frames;
    const int64_t window = framesAt(m_mixRate, kWindowMs);
    if (m_windowFrames < window)
        return;
    if (m_swr && m_windowHadInput && (m_windowMinFill >= 0 || m_windowOffsets > 0)) {
        // Above the cushion the source runs fast against the mixer (shrink), below it slow
        // (stretch); placed by capture times, sound older than wanted is behind (shrink) and
        // newer ahead (stretch). The next window takes the difference out.
        // Jitter within the deadband is left alone.
        const int64_t limit = int64_t(double(window) * kMaxCorrection);
        const int64_t error =
            m_windowOffsets > 0
                ? m_windowOffsetNs / m_windowOffsets * m_mixRate / kNanosPerSecond
                : framesAt(m_mixRate, kCushionMs) - m_windowMinFill;
        const int64_t delta =
            std::abs(error) > framesAt(m_mixRate, kDeadbandMs) ? std::clamp(error, -limit, limit)
                                                               : 0;
        if (delta != 0 && swr_set_compensation(m_swr.get(), int(delta), int(window)) >= 0)
            m_counts.correctedFrames += delta;
    }
    m_windowFrames = 0;
    m_windowMinFill = -1;
    m_windowOffsetNs = 0;
    m_windowOffsets = 0;
    m_windowHadInput = false;
}

void JitterBuffer::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fifo)
        av_audio_fifo_reset(m_fifo.get());
    m_swr.reset();
    m_swrRate = 0;
    m_playing = false;
    m_tailNs = 0;
    m_windowFrames = 0;
    m_windowMinFill = -1;
    m_windowOffsetNs = 0;
    m_windowOffsets = 0;
    m_windowHadInput = false;
    m_latenessNs = 0;
    m_counts = Counts();
}

int JitterBuffer::waitingFrames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fifo ? av_audio_fifo_size(m_fifo.get()) : 0;
}

JitterBuffer::Counts JitterBuffer::counts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

int64_t JitterBuffer::latenessNs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latenessNs;
}

