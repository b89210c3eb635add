#pragma once

#include <atomic>

#include "ICaptureBase.h"
#include "Sonbridge.h"
#include "SysResampler.h"

// The system-sound source: wraps the Sonbridge capture object and passes its blocks to the
// installed hook at the recording's rate: blocks at another rate (the sound server runs at any
// rate from 8 to 192 kHz) are resampled, and a rate the encoder takes is remembered for the
// next recording.
// Thread contract: start/stop/pause/resume/capture_init/setFreq on the owner's thread; cb runs on
// the library's thread. The expected rate is shared between them and atomic. Each block goes on
// with the capture time of its first sample (ICaptureBase::setDataTime): the library's, or one
// block before its arrival when the library does not know it.
class CaptureSys : public ICaptureBase {
public:
    CaptureSys();  // loads the library and creates the capture object
    explicit CaptureSys(ISonbridgeAudio* object);  // takes an existing capture object
    ~CaptureSys() override;

    using ICaptureBase::capture_init;
    int capture_init(int frequency, int channels, int sampleSize);
    // *error (when given) = 0 once the object captures, else 1 (no object, or it failed).
    void start(int* error) override;
    void stop() override;
    void pause() override;
    void resume() override;
    // The sound server's rate as seen in a block: remembered (once per change) for the next
    // recording; this one goes on at the expected rate.
    void setFreq(int rate);
    // Told each rate setFreq sees change to (on the library's thread), before any block at it
    // goes on; the mixer stores it for the next recording.
    void setRateListener(void (*listener)(int rate)) { m_rateListener = listener; }
    static int cb(void* data, int len, void* context);

    bool hasCaptureObject() const { return m_object != nullptr; }
    int expectedRate() const { return m_expectedRate; }

private:
    ISonbridgeAudio* m_object;
    std::atomic<int> m_expectedRate;
    int m_seenRate = 0;          // callback thread only
    void (*m_rateListener)(int) = nullptr;  // set before start
    SysResampler m_resampler;    // callback thread only
};
