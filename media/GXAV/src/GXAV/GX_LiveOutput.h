#pragma once

// The live output of a recording: an FLV stream to an RTMP server, written by a thread of its
// own from a queue of its own, so the encoder (and a file written beside the stream) never waits
// for the network. The connection is watched: a write that makes no progress for kStallMs is a
// stalled server; a stalled or dropped connection is closed and opened again with back-off
// (1, 2, 4 ... up to 30 s between tries) for at most the retry time. Each new connection starts
// with a new FLV header at the next key frame, and timestamps go on from where they were.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GX_FFmpegPtr.h"
#include "GX_TcpProgress.h"
#include "PacketQueue.h"

namespace GX {

// What the live output tells its owner; `seconds` is the wait before the next try where one
// follows, else 0.
enum class GX_LiveEvent {
    Lost,        // the connection failed (error or closed by the server)
    Stalled,     // no write progress for kStallMs
    Connected,   // a connection after a loss (not the first one)
    GaveUp,      // no connection within the retry time, or the end came while there was none
};

// Why the first connection failed.
enum class GX_LiveStartFailure { Refused = 1, NoAnswer = 2, Unreachable = 3 };

// put() on the encode thread; start(), finish() and stop() on the thread that owns the encoder;
// interrupt() from any thread; events are reported on the output's own thread.
class GX_LiveOutput {
public:
    // Write progress the output waits for before it takes the server as stalled.
    static constexpr int kStallMs = 5000;
    // Bound on one connect (TCP, RTMP handshake and publish).
    static constexpr int kConnectBoundMs = 10000;
    // Longest wait between two tries.
    static constexpr int kMaxBackoffSeconds = 30;
    // Queued bytes beyond which packets are dropped (the next key frame starts again).
    static constexpr int kQueueLimitBytes = 8 << 20;
    // Socket send buffer (the kernel doubles it): small, so a server that stops reading blocks
    // the writes after its own receive buffer and this, not after megabytes. Still enough for
    // 10 Mbit/s at 100 ms round trip.
    static constexpr int kSendBufferBytes = 65536;
    // How long finish() lets the server take what is queued and the trailer.
    static constexpr int kFinishBoundMs = 2000;

    using EventFn = std::function<void(GX_LiveEvent event, int value)>;

    // streams: the parameters of the encoder's streams in their order (copied). A failed first
    // connection made by the thread is tried again like a lost one (a file is written beside the
    // stream); one made by connectNow() is the caller's to report. outerInterrupt (may be
    // empty) makes blocking operations fail as well, e.g. the encoder's stop bound.
    GX_LiveOutput(std::string url, const std::vector<const AVCodecParameters*>& streams,
                  int retrySeconds, EventFn onEvent, std::function<bool()> outerInterrupt);
    ~GX_LiveOutput();

    GX_LiveOutput(const GX_LiveOutput&) = delete;
    GX_LiveOutput& operator=(const GX_LiveOutput&) = delete;

    // The first connection, made on the calling thread before start(): 0 or an FFmpeg error;
    // *opened tells whether the address was reached (the header or publish failed after it).
    int connectNow(bool* opened);
    // Starts the output's thread, which connects unless connectNow() did. 0 when started, else
    // an error number.
    int start();
    // Queues a new reference to pkt, whose timestamps are in timeBase (pkt is left as it is).
    // Never waits: while the queue is over its limit the packet is dropped and the stream
    // resumes at the next key frame.
    void put(const AVPacket* pkt, AVRational timeBase);
    // Queues the end marker; finish() then waits for it to be written.
    void endStream();
    // Queues the end marker and waits at most boundMs for the trailer, then abandons the
    // connection and ends the thread. Safe to call twice.
    void finish(int boundMs = kFinishBoundMs);
    // Makes every blocking operation fail from now on.
    void interrupt();

    // Connections made so far (the first one included) and whether any packet was written.
    int connections() const { return m_connections.load(); }
    bool everStreamed() const { return m_everStreamed.load(); }
    bool gaveUp() const { return m_gaveUp.load(); }

    // The wait before try n (0-based) after a loss: 1, 2, 4 ... kMaxBackoffSeconds.
    static int backoffSeconds(int attempt);
    // How a failed first connection is reported; timedOut: it ran into its bound.
    static GX_LiveStartFailure startFailure(int err, bool timedOut);
    // True while blocking operations must fail (interrupt, a bound, the outer interrupt).
    bool interruptNow() const;
    bool lastConnectTimedOut() const { return m_timedOut.load(); }

private:
    enum class Outcome { Finished, Lost, Stalled, Stopped };

    void run();
    // Opens a new connection and writes the header; 0 or an FFmpeg error.
    int connect(bool* opened = nullptr);
    void closeConnection();
    // Writes queued packets until the end marker, a failure or a stop.
    Outcome pump(bool dropUntilKeyFrame);
    // Waits seconds or until a stop; false on a stop.
    bool sleepFor(int seconds);
    static int interruptCallback(void* output);
    void beginBlocking(int boundMs);
    void endBlocking();
    void report(GX_LiveEvent event, int value);

    const std::string m_url;
    std::vector<AVCodecParameters*> m_params;  // owned copies
    const int m_retrySeconds;
    EventFn m_onEvent;
    std::function<bool()> m_outerInterrupt;

    PacketQueue m_queue;
    OutputContextPtr m_ctx;  // the current connection; output thread only
    GX_TcpProgress m_progress;  // watches m_ctx's socket; output thread only
    std::thread m_thread;

    std::atomic<bool> m_stop{false};       // finish/stop asked: no new connection
    std::atomic<bool> m_abandon{false};    // blocking I/O must fail now
    std::atomic<int64_t> m_blockDeadlineUs{0};  // av_gettime_relative() bound of the current op
    mutable std::atomic<bool> m_timedOut{false};  // the current op ran into its bound
    std::atomic<bool> m_gap{false};  // put() dropped packets: resume at a key frame
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_everStreamed{false};
    std::atomic<bool> m_gaveUp{false};
    std::atomic<bool> m_finishQueued{false};

    std::mutex m_waitMutex;  // guards m_done; m_waitCond wakes back-off sleeps and finish()
    std::condition_variable m_waitCond;
    bool m_done = false;
};

}  // namespace GX
