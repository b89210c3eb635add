#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "BlockAssembler.h"
#include "PulseSession.h"
#include "Sonbridge.h"

// Records the monitor of the default sink as 2-channel S16LE at the sink's own rate.
// Thread contract: start, stop, setBlockMs, registerCallback and destroy are called from client
// threads (never from inside the data callback); blocks are delivered on libpulse's thread with
// the mainloop locked, so the stream, the callback and the block buffer are touched only under
// that lock. currentFormat() points at a record that changes only inside start(). Every block
// carries the time its first sample was played (blockCaptureNs()), from the stream's latency.
class SonbridgeAudio final : public ISonbridgeAudio {
public:
    // Connects and reads the default sink; check ready() before use.
    SonbridgeAudio();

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

private:
    ~SonbridgeAudio();

    static void streamStateChanged(pa_stream* stream, void* self);
    static void streamReadable(pa_stream* stream, size_t nbytes, void* self);
    void deliverReadable();
    void closeStream();  // mainloop locked
    void setFormat(uint32_t rate);
    // When the oldest unread byte of the stream was played into the sink, from the server's
    // latency report; 0 when the server has not reported yet. Mainloop locked.
    int64_t oldestUnreadNs();

    PulseSession m_session;
    bool m_ready;
    pa_stream* m_stream;
    std::string m_monitor;
    SonbridgeWaveFormat m_format;
    bool m_formatKnown;
    int m_blockMs;
    SonbridgeDataFn m_callback;
    void* m_callbackContext;
    BlockAssembler m_blocksOut;  // whole blocks of m_blockMs, copies the server's memory
    std::atomic<uint64_t> m_blocks;
    int64_t m_blockCaptureNs;  // of the block being delivered; libpulse's thread only
    std::string m_lastError;
};
