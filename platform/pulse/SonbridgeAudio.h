#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "BlockAssembler.h"
#include "PulseSession.h"
#include "Sonbridge.h"

// Records the monitor of the default sink (the system sound) or the default source (the
// microphone) as 2-channel S16LE at the device's own rate, in blocks of setBlockMs().
// Thread contract: start, stop, setBlockMs, registerCallback and destroy are called from client
// threads (never from inside the data callback); blocks are delivered on libpulse's thread with
// the mainloop locked, so the stream, the callback and the block buffer are touched only under
// that lock. currentFormat() points at a record that changes only inside start(). Every block
// carries the time its first sample was played or captured (blockCaptureNs()), from the stream's
// latency. The lost callback runs on libpulse's thread.
class SonbridgeAudio final : public ISonbridgeAudio {
public:
    enum class Device { SinkMonitor, DefaultSource };

    // Connects (and for the monitor reads the default sink); check ready() before use.
    explicit SonbridgeAudio(Device device = Device::SinkMonitor);

    bool ready() const { return m_ready; }

    const char* lastError() override;
    void destroy() override;
    bool isCapturing() override;
    void start() override;
    void stop() override;
    const char* sourceName() override;
    uint64_t blockCount() override;
    void setBlockMs(int ms) override;
    const SonbridgeWaveFormat* currentFormat() override;
    void registerCallback(SonbridgeDataFn fn, void* context) override;
    int64_t blockCaptureNs() override;
    void registerLostCallback(SonbridgeLostFn fn, void* context) override;

private:
    ~SonbridgeAudio();

    static void streamStateChanged(pa_stream* stream, void* self);
    static void streamReadable(pa_stream* stream, size_t nbytes, void* self);
    void deliverReadable();
    void closeStream();  // mainloop locked
    void setFormat(uint32_t rate);
    // The device to record now and its rate; false with m_lastError set. Mainloop locked.
    bool findDevice(uint32_t* rate, std::string* name);
    // The stream ended while capturing: tells the lost callback why. Mainloop locked.
    void reportLost();
    // When the oldest unread byte of the stream was played into the sink, from the server's
    // latency report; 0 when the server has not reported yet. Mainloop locked.
    int64_t oldestUnreadNs();

    const Device m_device;
    PulseSession m_session;
    bool m_ready;
    pa_stream* m_stream;
    bool m_streaming;  // m_stream reached READY in start(); a later end is a loss
    std::string m_monitor;  // the source recorded (a monitor or the microphone)
    SonbridgeWaveFormat m_format;
    bool m_formatKnown;
    int m_blockMs;
    SonbridgeDataFn m_callback;
    void* m_callbackContext;
    SonbridgeLostFn m_lostCallback;
    void* m_lostContext;
    BlockAssembler m_blocksOut;  // whole blocks of m_blockMs, copies the server's memory
    std::atomic<uint64_t> m_blocks;
    int64_t m_blockCaptureNs;  // of the block being delivered; libpulse's thread only
    std::string m_lastError;
};
