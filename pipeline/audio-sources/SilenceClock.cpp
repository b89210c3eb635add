/*
 * Paces the audio mixer with a steady clock thread that fills stereo 16-bit blocks with zeros and
 * passes each to the tick callback. Every deadline is computed from one epoch plus a whole number
 * of blocks, so waking late never builds up drift. start() sets the epoch and launches run(),
 * which sleeps under the mutex until the next deadline and then calls deliverDue() with the lock
 * released. pause() notes the time and joins the thread; resume() moves the epoch by the paused
 * span and launches the thread again.
 */
#include "SilenceClock.h"

#include <algorithm>
#include <cstring>

namespace {

const int64_t kNanosPerSecond = 1000000000;

}  // namespace

// Rate and block length are raised to at least 1, and frames per block are rate × blockMs / 1000,
// with at least 1: 48000 Hz and 10 ms give 480 frames and 960 samples, while 50 Hz and 10 ms give
// 0, which becomes 1.
SilenceClock::SilenceClock(int rate, int blockMs)
    : m_rate(std::max(rate, 1)),
      m_frames(std::max<int>(int(int64_t(m_rate) * std::max(blockMs, 1) / 1000), 1)),
      m_block(size_t(m_frames) * 2, 0),
      m_epoch(Clock::now()) {}

SilenceClock::~SilenceClock() {
    join();
}

SilenceClock::Clock::time_point SilenceClock::deadline(int64_t blocks) const {
    // Exact in whole nanoseconds from the epoch: rounding never accumulates from block to block.
    const int64_t frames = blocks * m_frames;
    // Splitting the frame count into whole seconds and a remainder keeps the products small; at
    // 48000 Hz with 480-frame blocks, block 1 gives 0 × 10⁹ + 480 × 10⁹ / 48000 = 10,000,000 ns.
    const int64_t nanos =
        frames / m_rate * kNanosPerSecond + frames % m_rate * kNanosPerSecond / m_rate;
    return m_epoch + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanos));
}

void SilenceClock::restartAt(Clock::time_point epoch) {
    m_epoch = epoch;
    m_blocks = 0;
}

int SilenceClock::deliverDue(Clock::time_point now) {
    int delivered = 0;
    // With 10 ms blocks, no blocks delivered yet and now at epoch + 35 ms, the deadlines at 10, 20
    // and 30 ms pass, so three blocks go out and the loop returns 3.
    while (deadline(m_blocks + 1) <= now) {
        // The mixer adds its sources into the block: start from silence every time.
        std::fill(m_block.begin(), m_block.end(), int16_t(0));
        if (m_tick)
            m_tick(m_block.data(), m_frames,
                   std::chrono::duration_cast<std::chrono::nanoseconds>(
                       deadline(m_blocks).time_since_epoch())
                       .count(),
                   m_tickContext);
        ++m_blocks;
        ++delivered;
    }
    return delivered;
}

void SilenceClock::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        // A true result means m_quit was set; a timeout or a spurious wake falls through, and
        // deliverDue() then hands out whatever is due, which may be nothing.
        if (m_wake.wait_until(lock, nextDeadline(), [this] { return m_quit; }))
            break;
        // The tick may take the mixer's locks and send messages: never under our own lock.
        lock.unlock();
        deliverDue(Clock::now());
        lock.lock();
    }
}

void SilenceClock::launch() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before the thread exists, so a quit left by an earlier join() cannot end the new
        // run at once.
        m_quit = false;
    }
    m_thread = std::thread(&SilenceClock::run, this);
}

void SilenceClock::join() {
    // Without a running thread there is nothing to stop, so start(), stop() and the destructor can
    // all call this freely.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SilenceClock::start() {
    // The old thread is joined first, so only one thread ever advances m_epoch and m_blocks.
    join();
    m_paused = false;
    restartAt(Clock::now());
    launch();
}

void SilenceClock::pause() {
    if (!m_thread.joinable())
        return;
    m_pausedAt = Clock::now();
    join();
    m_paused = true;
}

void SilenceClock::resume() {
    if (!m_paused)
        return;
    m_paused = false;
    // A 2 s pause moves every later deadline 2 s on, so the paused span is not delivered as a
    // burst.
    shiftEpoch(Clock::now() - m_pausedAt);
    launch();
}

void SilenceClock::stop() {
    // Clearing m_paused makes a later resume() do nothing.
    join();
    m_paused = false;
}
