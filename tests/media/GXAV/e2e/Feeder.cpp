/*
 * Drives two producer threads that fill pool nodes with synthetic pictures and sine audio and hand
 * them to the library's video and audio encode entry points at real-time pace. start launches both
 * loops behind an atomic flag, and stop clears it and joins them; the destructor calls stop, so
 * both threads are joined before the feeder goes away. Every node taken is recorded in a
 * mutex-guarded set, so a test can compare nodesTaken with the nodes idle in the two pools.
 * Accepted and refused hand-offs are counted in atomics that any thread may read.
 */
#include "Feeder.h"

#include <chrono>
#include <cstdint>

#include "GXAV.h"

namespace e2e {

Feeder::Feeder(const FeedFormat& format)
    : m_format(format), m_sine(format.sampleRate, format.channels) {}

Feeder::~Feeder() {
    stop();
}

void Feeder::start() {
    // exchange returns the previous value, so a second start while running returns before touching
    // the threads; assigning a new std::thread over a joinable one would call std::terminate.
    if (m_running.exchange(true)) {
        return;
    }
    m_video = std::thread([this] { videoLoop(); });
    m_audio = std::thread([this] { audioLoop(); });
}

void Feeder::stop() {
    // Clearing the flag first lets each loop finish its current pass and leave; each join then
    // waits at most about one period of sleep.
    m_running = false;
    if (m_video.joinable()) {
        m_video.join();
    }
    if (m_audio.joinable()) {
        m_audio.join();
    }
}

void Feeder::runFor(int ms) {
    start();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    stop();
}

void Feeder::remember(GXMemNode* node) {
    std::lock_guard<std::mutex> guard(m_seenMutex);
    m_seen.insert(node);
}

size_t Feeder::nodesTaken() {
    std::lock_guard<std::mutex> guard(m_seenMutex);
    return m_seen.size();
}

size_t Feeder::nodesIdle() const {
    return m_videoPool.idleTotals().size() + m_audioPool.idleTotals().size();
}

GXMemNode* Feeder::takeVideoNode(int index) {
    // Four bytes per pixel: at the default 320x240 that is 307200 bytes.
    GXMemNode* node = m_videoPool.gx_malloc(m_format.width * m_format.height * 4);
    remember(node);
    drawFrame(reinterpret_cast<uint8_t*>(node->data), m_format.width, m_format.height, index);
    return node;
}

GXMemNode* Feeder::takeAudioNode() {
    // At the defaults: 48000 * 10 / 1000 = 480 frames, then 480 * 2 channels * 2 bytes = 1920
    // bytes.
    const int frames = m_format.sampleRate * m_format.audioBlockMs / 1000;
    GXMemNode* node = m_audioPool.gx_malloc(frames * m_format.channels * 2);
    remember(node);
    // m_sine is used by the audio thread and by test-thread callers alike, so it is filled under
    // the same mutex as m_seen.
    std::lock_guard<std::mutex> guard(m_seenMutex);
    m_sine.fill(reinterpret_cast<int16_t*>(node->data), frames);
    return node;
}

// Real-time pacing of a producer: the mixers deliver at the capture rate, not faster.
void Feeder::videoLoop() {
    using Clock = std::chrono::steady_clock;
    // 1000000 / 25 = 40000 us per frame at the default rate.
    const auto period = std::chrono::microseconds(1000000 / m_format.frameRate);
    const auto delay = std::chrono::milliseconds(m_format.videoDelayMs);
    std::deque<std::pair<Clock::time_point, GXMemNode*>> held;  // frames made, not yet handed on
    auto next = Clock::now();
    while (m_running) {
        GXMemNode* node = takeVideoNode(m_videoIndex++);
        if (m_format.stampCaptures) {
            node->captureNs = gx_monotonic_ns();
        }
        // Each frame waits in held until its release time; with an 80 ms delay and a 40 ms period,
        // about two frames are held at once.
        held.emplace_back(Clock::now() + delay, node);
        while (!held.empty() && held.front().first <= Clock::now()) {
            // Blocking hand-off; only a result of 1 counts as queued.
            if (GXAV_EncodeVideoFrame(nullptr, 0, held.front().second, true) == 1) {
                ++m_videoQueued;
            } else {
                ++m_videoRefused;
            }
            held.pop_front();
        }
        // next advances from the previous target, not from now, so a pass that overruns is made up
        // and the average rate stays at frameRate.
        next += period;
        std::this_thread::sleep_until(next);
    }
    // Frames still held were never handed to the library, so they go back to the pool; without
    // this nodesIdle would fall short of nodesTaken.
    for (const auto& frame : held) {
        m_videoPool.gx_free(frame.second);
    }
}

void Feeder::audioLoop() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(m_format.audioBlockMs);
    auto next = Clock::now();
    const int64_t blockNs = int64_t(m_format.audioBlockMs) * 1000000;
    while (m_running) {
        GXMemNode* node = takeAudioNode();
        if (m_format.stampCaptures) {
            // One block earlier (10 ms is 10000000 ns) puts the stamp on the block's first sample.
            node->captureNs = gx_monotonic_ns() - blockNs;  // its last sample is the newest
        }
        // Non-blocking hand-off: a refusal is counted and the loop keeps its real-time pace.
        if (GXAV_EncodeAudioFrame(nullptr, 0, node, false) == 1) {
            ++m_audioQueued;
        } else {
            ++m_audioRefused;
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace e2e
