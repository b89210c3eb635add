/*
 * Merges two sources' 16-bit sample streams into one output buffer that a consumer drains with
 * pop. A push without mixing appends to the output directly. A mixing push either parks its
 * samples in the pending buffer or sums them, clipped, with the other source's parked samples, so
 * only runs covered by both sources reach the output. g_mix_mutext guards the pending side and
 * g_mutext the output; mixRun takes the output lock while the mix lock is held, and clear takes
 * them in the same order.
 */
#include "MixData.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Guards the pending buffer: one whole mixing push at a time.
std::mutex g_mix_mutext;
// Guards the output buffer between the pushes and the delivering pop.
std::mutex g_mutext;

// A backlog check only makes sense once the block sizes of both sources have been seen.
const int kBacklogCheckFromPush = 102;

int16_t clip(int sum) {
    return static_cast<int16_t>(std::clamp(sum, -32768, 32767));
}

}  // namespace

MixData& MixData::instance() {
    static MixData data;
    return data;
}

MixData::MixData()
    : m_outputCount(0),
      m_pendingCount(0),
      m_pendingSource(MD_NONE),
      m_output{},
      m_pending{},
      m_running(false),
      m_largestLen(0),
      m_pushes(0) {}

// len is in bytes and n in samples; the pending buffer holds samples of one source only, named by
// m_pendingSource.
void MixData::push_data(const int16_t* data, int len, MD_TYPE type, bool mix) {
    if (!data || len <= 0 || !m_running)
        return;
    if (!mix) {
        push(data, len / 2);
        return;
    }
    std::lock_guard<std::mutex> mixLock(g_mix_mutext);
    m_largestLen = std::max(m_largestLen, len);
    ++m_pushes;
    const int n = len / 2;
    // An empty pending buffer takes the whole block; a block larger than kCapacity is dropped.
    if (m_pendingSource == MD_NONE || m_pendingCount == 0) {
        if (n <= kCapacity) {
            std::memcpy(m_pending, data, n * sizeof(int16_t));
            m_pendingCount = n;
            m_pendingSource = type;
        }
    } else if (m_pendingSource == type) {
        if (m_pendingCount + n <= kCapacity) {
            std::memcpy(m_pending + m_pendingCount, data, n * sizeof(int16_t));
            m_pendingCount += n;
        } else {
            m_pendingCount = 0;  // the block goes with the backlog
            m_pendingSource = MD_NONE;
        }
    } else {
        // Pending 480 mic samples and a system push of 320: 320 are mixed and 160 mic samples move
        // to the front. A system push of 640 mixes 480 and leaves its last 160 pending as system
        // sound.
        const int p = m_pendingCount;
        if (n == p) {
            mixRun(m_pending, data, n);
            m_pendingCount = 0;
            m_pendingSource = MD_NONE;
        } else if (n < p) {
            mixRun(m_pending, data, n);
            std::memmove(m_pending, m_pending + n, (p - n) * sizeof(int16_t));
            m_pendingCount = p - n;
        } else if (n - p <= kCapacity) {
            mixRun(m_pending, data, p);
            std::memcpy(m_pending, data + p, (n - p) * sizeof(int16_t));
            m_pendingCount = n - p;
            m_pendingSource = type;
        } else {
            m_pendingCount = 0;  // a block larger than the buffer cannot wait
            m_pendingSource = MD_NONE;
        }
    }
    // One source stalled while the other keeps coming: keep the delay bounded.
    if (m_pushes >= kBacklogCheckFromPush && m_pendingCount > 2 * m_largestLen) {
        m_pendingCount = 0;
        m_pendingSource = MD_NONE;
    }
}

// The caller has already consumed the pending samples, so a run that does not fit is lost from
// both sources.
void MixData::mixRun(const int16_t* pending, const int16_t* block, int n) {
    std::lock_guard<std::mutex> outLock(g_mutext);
    if (m_outputCount + n > kCapacity)
        return;  // no room for the run: it is dropped whole
    int16_t* out = m_output + m_outputCount;
    for (int i = 0; i < n; ++i)
        out[i] = clip(int(pending[i]) + int(block[i]));
    m_outputCount += n;
}

// The caller holds g_mutext.
void MixData::appendOutput(const int16_t* samples, int n) {
    if (n <= 0 || m_outputCount + n > kCapacity)
        return;
    std::memcpy(m_output + m_outputCount, samples, n * sizeof(int16_t));
    m_outputCount += n;
}

void MixData::push(const int16_t* samples, int n) {
    if (!samples)
        return;
    std::lock_guard<std::mutex> outLock(g_mutext);
    appendOutput(samples, n);
}

// A count of kCapacity or more drains whatever is there, possibly nothing; a smaller count is all
// or nothing, so pop returns 0 until count samples have been gathered.
int MixData::pop(int16_t* buffer, int count) {
    if (!buffer || count <= 0)
        return 0;
    std::lock_guard<std::mutex> outLock(g_mutext);
    int taken;
    if (count >= kCapacity)
        taken = m_outputCount;
    else if (m_outputCount >= count)
        taken = count;
    else
        return 0;
    std::memcpy(buffer, m_output, taken * sizeof(int16_t));
    std::memmove(m_output, m_output + taken, (m_outputCount - taken) * sizeof(int16_t));
    m_outputCount -= taken;
    return taken;
}

int MixData::available() {
    std::lock_guard<std::mutex> outLock(g_mutext);
    return m_outputCount;
}

int MixData::pending() {
    std::lock_guard<std::mutex> mixLock(g_mix_mutext);
    return m_pendingCount;
}

int MixData::pendingOf(MD_TYPE type) {
    std::lock_guard<std::mutex> mixLock(g_mix_mutext);
    return m_pendingSource == type ? m_pendingCount : 0;
}

MD_TYPE MixData::pendingSource() {
    std::lock_guard<std::mutex> mixLock(g_mix_mutext);
    return m_pendingSource;
}

// m_running is cleared before the locks are taken, so pushes that come after it return without
// waiting on them.
void MixData::clear() {
    m_running = false;
    std::lock_guard<std::mutex> mixLock(g_mix_mutext);
    std::lock_guard<std::mutex> outLock(g_mutext);
    m_outputCount = 0;
    m_pendingCount = 0;
    m_pendingSource = MD_NONE;
    m_largestLen = 0;
    m_pushes = 0;
    std::memset(m_output, 0, sizeof m_output);
    std::memset(m_pending, 0, sizeof m_pending);
}
