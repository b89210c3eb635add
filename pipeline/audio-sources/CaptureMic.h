#pragma once

#include <atomic>
#include <string>

#include "ICaptureBase.h"
#include "Sonbridge.h"

// The microphone: the sound server's default source, read through the sound library's record
// stream (the same client as the system sound) in blocks of 20 ms, each stamped with the capture
// time of its first sample (ICaptureBase::setDataTime), from the source's latency. Blocks come at
// the source's own rate (rate()); the mixer converts them. A source that can lower its latency
// then delivers block by block even when it would otherwise deliver seconds at a time.
// A source that goes away while recording is logged with its cause; the mixer fills the rest of
// the recording with silence in its place.
// Thread contract: capture_init/start/stop/pause/resume from one thread at a time (the mixer's
// owner, the GUI thread); the data hook and the loss report run on the library's thread; rate()
// is atomic. stop() returns only once no hook runs.
class CaptureMic : public ICaptureBase {
public:
    CaptureMic();                                  // loads the library and connects
    explicit CaptureMic(ISonbridgeAudio* object);  // takes an existing capture object (or null)
    ~CaptureMic() override;

    using ICaptureBase::capture_init;
    // frequency: the rate assumed until the first block tells the source's own.
    int capture_init(int frequency, int channels, int sampleSize);
    // *error (when given) = 0 once the source captures, else 1 (no sound server, no microphone).
    void start(int* error) override;
    void stop() override;
    void pause() override;
    void resume() override;

    // The rate of the blocks delivered.
    int rate() const { return m_rate; }
    bool hasCaptureObject() const { return m_object != nullptr; }

private:
    static int onBlock(void* data, int len, void* context);
    static void onLost(const char* cause, void* context);

    ISonbridgeAudio* m_object;
    std::string m_createError;  // why there is no object
    std::atomic<int> m_rate;
};
