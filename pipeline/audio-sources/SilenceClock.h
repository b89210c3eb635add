#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>


// The audio mixer's clock: hands out blocks of zero samples, 2-channel signed 16-bit, at a
// steady rate on CLOCK_MONOTONIC, into which the mixer adds what each source has; with no
// source at all they stay silence. The encoder paces its video against the audio it receives,
// so the sound must come steadily whatever the sources do.
//
// Block n (counted from 0 since start) is due once its last frame has "played": at
// epoch + (n + 1) x frames-per-block / rate. Deadlines are absolute, so waking late never adds
// up to drift; a late wake hands out every block that is due at once. A pause moves the epoch
// by the paused time, so a resume does not burst out the paused interval. Each block goes out
// with the time its first frame was due, in the call.
//
// Thread contract: start, pause, resume, stop and the destructor on the owner's thread (the
// mixer's, the GUI thread); the tick is called on the clock's own thread only. pause() and
// stop() join that thread, so once they return no tick runs or will run until the next
// start()/resume(). deliverDue() is the clock thread's step; tests call it directly instead of
// starting the thread.
class SilenceClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit SilenceClock(int rate, int blockMs = 10);
    ~SilenceClock();

    SilenceClock(const SilenceClock&) = delete;
    SilenceClock& operator=(const SilenceClock&) = delete;

    // Sets the epoch to now, clears the count and runs the thread.
    void start();
    void pause();
    void resume();
    void stop();
    bool running() const { return m_thread.joinable(); }

    // Resets the count and sets the epoch; nothing is delivered before epoch + one block.
    void restartAt(Clock::time_point epoch);
    // Delivers every block due at `now`; returns how many were delivered.
    int deliverDue(Clock::time_point now);
    // When the next block is due.
    Clock::time_point nextDeadline() const { return deadline(m_blocks + 1); }
    // Moves the epoch forward by a paused interval.
    void shiftEpoch(Clock::duration paused) { m_epoch += paused; }

    int rate() const { return m_rate; }
    int framesPerBlock() const { return m_frames; }
    int64_t blocksDelivered() const { return m_blocks; }

    // block: frames stereo frames of zeros, writable during the call; firstNs: when its first
    // frame was due (CLOCK_MONOTONIC, which steady_clock is here).
    using Tick = void (*)(int16_t* block, int frames, int64_t firstNs, void* context);
    Tick m_tick = nullptr;
    void* m_tickContext = nullptr;

private:
    Clock::time_point deadline(int64_t blocks) const;
    void run();
    void launch();
    void join();

    const int m_rate;
    const int m_frames;  // stereo frames per block, at least 1
    std::vector<int16_t> m_block;

    // Owned by the clock thread while it runs, by the owner's thread otherwise.
    Clock::time_point m_epoch;
    int64_t m_blocks = 0;

    Clock::time_point m_pausedAt;
    bool m_paused = false;

    std::thread m_thread;
    std::mutex m_mutex;  // guards m_quit for the wait below
    std::condition_variable m_wake;
    bool m_quit = false;
};
