#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "ICaptureBase.h"
#include "LevelMeter.h"

class CaptureMic;
class CaptureSys;
class JitterBuffer;
class SilenceClock;
class SilenceVoice;

// The audio stage the encoder attaches: builds the microphone and system-sound sources, applies
// the volumes, reports levels and mixes both on a clock of its own.
// Each source pushes its blocks, whenever and in whatever sizes they come, into its jitter
// buffer (converted there to the system-sound rate, its drift against the clock corrected by
// resampling). The mixer's clock (a thread on CLOCK_MONOTONIC, one 20 ms block per tick) drives
// the sound's timeline: block n stands for the sound captured 20 ms x n after the start, and each
// source is placed on it by its capture times, so a late block cannot shift its source behind.
// The timeline runs as far behind the clock as the sources need (some 60 ms, at most 400 ms);
// it only ever moves further behind, by holding ticks back, so the blocks' capture times never
// jump. A missing source is silence in its blocks; placed sound that comes too late anyway is
// dropped and counted. A source that delivers later than 400 ms (in bursts of seconds) is mixed
// as it comes instead: whole, but that much behind.
// A recording never depends on a source that failed to start: a microphone that does not start
// counts as switched off until the next start, a system sound that cannot be captured is silence.
// Thread contract: init, capture_init, start/stop/pause/resume on the GUI thread; recv_msg from
// any thread (switches and volumes are atomics); Hook_MicData and Hook_SysData each on its
// source's thread of the sound library, each owning its meter; the jitter buffers
// lock themselves; the mix runs on the clock's thread. stop() and pause() return only once the
// clock has left its tick. Every delivery carries the capture time its first sample stands for
// on the timeline (ICaptureBase::setDataTime, the plug-in interface's slot).
class MixAudio : public ICaptureBase {
public:
    static MixAudio* m_inst;

    MixAudio();
    ~MixAudio() override;

    void init() override;
    int recv_msg(const char* msg, void* payload) override;
    bool capture_init() override;
    void start(int* error) override;
    void stop() override;
    void pause() override;
    void resume() override;

    static bool Hook_MicData(void* data, int len, void* context);
    static bool Hook_SysData(void* data, int len, void* context);
    // The sound server runs at rate: a rate the encoder takes becomes "SYS_HOOK_FREQ" for the
    // next recording (the running one goes on resampled); any other is never stored.
    static void rememberSinkRate(int rate);

    void init_mic();
    void init_sys();

    int systemRate() const { return m_sysRate; }
    bool micOn() const { return m_micOn; }
    bool sysOn() const { return m_sysOn; }
    int micVolume() const { return m_micVolume; }
    int sysVolume() const { return m_sysVolume; }
    CaptureMic* mic() const { return m_mic; }
    CaptureSys* sys() const { return m_sys; }
    // The microphone did not start in this recording and counts as off until the next start.
    bool micFailed() const { return m_micFailed; }
    // The mixer's clock runs (between start and stop, outside a pause).
    bool clockRunning() const;
    // The sources' buffers of the current recording (null before the first start).
    const JitterBuffer* micBuffer() const { return m_micBuffer.get(); }
    const JitterBuffer* sysBuffer() const { return m_sysBuffer.get(); }
    // Mixes and delivers one block of the clock: frames of silence at block, due at dueNs. A block
    // the encoder refuses is offered again, before newer ones, at the next ticks.
    void mixBlock(int16_t* block, int frames, std::int64_t dueNs);
    // New, empty buffers for a recording at the current rate (start() begins with it; tests
    // that tick mixBlock themselves call it instead of start()).
    void prepareBuffers();

private:
    bool onMicData(int16_t* samples, int len);
    bool onSysData(int16_t* samples, int len);
    static void onTick(int16_t* block, int frames, std::int64_t dueNs, void* self);
    // Scales and measures; sends the level through the bus when the meter reports.
    void measure(LevelMeter& meter, int16_t* samples, int len, int volume, const char* message);
    // Passes a block on with the capture time of its first sample.
    bool deliver(const void* data, int len, std::int64_t firstNs);
    // The capture time the timeline's block number `blocks` stands for.
    std::int64_t blockStampNs(std::int64_t blocks) const;
    // Moves the timeline further behind the clock when a placed source delivers later than it
    // allows.
    void followLateness(bool sysPlaced, bool micPlaced);
    // Whether a source delivers early enough to be placed by its capture times (else it is
    // mixed as it comes; logged once).
    bool placeable(const JitterBuffer& buffer, const char* name, bool* logged);
    int micRate() const;
    void readVoiceSettings();
    void stopClock();
    void logSummary();
    // Offers the held-back blocks, then this one; keeps what the encoder refuses, in order.
    void deliverInOrder(const int16_t* block, int frames, std::int64_t firstNs);

    CaptureMic* m_mic;
    CaptureSys* m_sys;
    SilenceVoice* m_silence;
    std::atomic<bool> m_micOn;
    std::atomic<bool> m_sysOn;
    std::atomic<int> m_micVolume;
    std::atomic<int> m_sysVolume;
    bool m_oldPlatform;
    std::atomic<int> m_sysRate;
    std::atomic<bool> m_micFailed;  // set by start() on the GUI thread, read by the hooks

    // Replaced only by start(), while no source and no clock runs.
    std::unique_ptr<JitterBuffer> m_micBuffer;
    std::unique_ptr<JitterBuffer> m_sysBuffer;
    std::unique_ptr<SilenceClock> m_clock;  // GUI thread; its thread runs the mix

    // The clock's thread only (and start/resume while the clock is stopped): the sound's
    // timeline, which the sources are placed on by their capture times.
    std::int64_t m_timelineStartNs = 0;  // the capture time of its first block (0: not yet)
    std::int64_t m_lagNs = 0;            // how far it runs behind the clock
    std::int64_t m_blocksHeld = 0;       // ticks that waited for the sources
    std::int64_t m_pausedAtNs = 0;       // GUI thread, while the clock is paused
    bool m_sysUnplacedLogged = false;
    bool m_micUnplacedLogged = false;
    std::int64_t m_blocksOut = 0;  // the timeline's blocks mixed (the next block's number)
    // Blocks the encoder refused (its queue was full), offered again at the next ticks in order,
    // each with its own capture time; at most kUnsentBlocks, the oldest dropped beyond that.
    struct Unsent {
        std::vector<int16_t> samples;
        std::int64_t firstNs;
    };
    std::deque<Unsent> m_unsent;
    std::int64_t m_blocksRefused = 0;  // refusals, each offered again
    std::int64_t m_blocksLost = 0;     // dropped from a full m_unsent

    // One meter per source, each used by its source's thread.
    LevelMeter m_micMeter;
    LevelMeter m_sysMeter;
};
