#pragma once

#include <atomic>
#include <cstdint>

#include "ICaptureBase.h"
#include "LevelMeter.h"
#include "MicResampler.h"

class CaptureMic;
class CaptureSys;
class SilenceClock;
class SilenceVoice;

// The audio stage the encoder attaches: builds the microphone and system-sound sources, applies
// the volumes, reports levels, resamples the microphone to the system-sound rate, mixes both and
// passes 16-bit stereo PCM to its data callback. It has no thread of its own, except the
// silence clock that stands in for a system sound that cannot be captured.
// A recording never depends on a source that failed to start: a microphone that does not start
// counts as switched off until the next start (system sound then goes straight through), and a
// system sound that cannot be captured is replaced by the silence clock, whose zero blocks take
// the system-sound hook path (so a working microphone is mixed into them as usual).
// Thread contract: init, capture_init, start/stop/pause/resume on the GUI thread; recv_msg from
// any thread (switches and volumes are atomics); Hook_MicData on the microphone's thread,
// Hook_SysData on the system-sound library's thread or, instead of it, on the silence clock's
// (never both in one recording); each owns its meters, the microphone hook the resampler; the
// mixing state lives in MixData behind its locks. stop() and pause() return only once the
// silence clock has left the hook. Every delivery carries the capture time of its first sample
// (ICaptureBase::setDataTime), taken from the source's block and moved by what MixData holds
// back.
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
    // Delivers every mixed sample waiting; sysEndNs is when the last system block pushed ended
    // (0: now).
    void call_back(std::int64_t sysEndNs = 0);

    int systemRate() const { return m_sysRate; }
    bool micOn() const { return m_micOn; }
    bool sysOn() const { return m_sysOn; }
    int micVolume() const { return m_micVolume; }
    int sysVolume() const { return m_sysVolume; }
    CaptureMic* mic() const { return m_mic; }
    CaptureSys* sys() const { return m_sys; }
    // The microphone did not start in this recording and counts as off until the next start.
    bool micFailed() const { return m_micFailed; }
    // The silence clock drives the system-sound path in this recording.
    bool silenceClockRunning() const;
    const MicResampler& resampler() const { return m_resampler; }

private:
    bool onMicData(int16_t* samples, int len);
    bool onSysData(int16_t* samples, int len);
    // Scales and measures; sends the level through the bus when the meter reports.
    void measure(LevelMeter& meter, int16_t* samples, int len, int volume, const char* message);
    // Passes a block on with the capture time of its first sample.
    bool deliver(const void* data, int len, std::int64_t firstNs);
    // Duration of bytes of 2-channel 16-bit sound at rate.
    static std::int64_t durationNs(int bytes, int rate);
    // Capture time of a block's first sample as its source gave it, else one block before now.
    static std::int64_t arrivedNs(int len, int rate);
    void readVoiceSettings();
    void startSilenceClock();
    void stopSilenceClock();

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
    SilenceClock* m_silenceClock;   // owned; GUI thread only; null while not needed

    // One meter per delivery path, each used by one source thread.
    LevelMeter m_micPlainMeter;
    LevelMeter m_micMixMeter;
    LevelMeter m_micDirectMeter;
    LevelMeter m_sysMixMeter;
    LevelMeter m_sysDirectMeter;
    MicResampler m_resampler;
    int16_t m_delivery[51200];  // the system thread's delivery buffer (102400 bytes)
};
