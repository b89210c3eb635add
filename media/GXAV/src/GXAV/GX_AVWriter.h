#pragma once

// Decouples encoding from output: packets wait in a bounded queue and a thread of the writer's
// own writes them through FFmpeg's interleaving writer, then the trailer.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "GX_FFmpegPtr.h"
#include "GX_MovieInfo.h"
#include "PacketQueue.h"

namespace GX {

// Splits text in place at every ';' into "key:value" pieces and prints each as
// "key ------ value". *title and *mark point at the values of the last "title" and "mark"
// pieces (into text), or stay as they were. Always true.
bool splite_metaInfo(char* text, char** title, char** mark);

// writeHeader, start, writePacket and writeTailer are called on the encode thread;
// registerFullSignal is safe from any thread; stop() and the destructor on the thread that
// finishes the encoder, once nothing calls writePacket any more. The writer thread runs running().
class GX_AVWriter {
public:
    // How long stop() lets a network target finish before it is abandoned.
    static constexpr int kDefaultNetworkBoundMs = 2000;

    // output stays owned by the caller and must outlive the writer. keyText is not copied.
    GX_AVWriter(AVFormatContext* output, bool scrambleAudio, bool scrambleVideo,
                const char* keyText, int capacity);
    virtual ~GX_AVWriter();

    GX_AVWriter(const GX_AVWriter&) = delete;
    GX_AVWriter& operator=(const GX_AVWriter&) = delete;

    void registerFullSignal(GX_FullSignal cbFunc, void* param);

    // Sets the "title" and "comment" metadata from metaInfo (may be null) and writes the
    // container header. True on success.
    bool writeHeader(const char* metaInfo);

    // Starts the writer thread; 0 when started, otherwise an error number.
    int start();

    // Reports (capacity, queued) through the callback, then queues the packet, waiting while
    // capacity packets are queued. Takes the packet's reference whatever the result (pkt is
    // blank on return). False when the writer has failed or stopped, or the packet could not be
    // kept.
    bool writePacket(AVPacket* pkt);

    // Queues the end marker (beyond the capacity): the thread then flushes and writes the
    // trailer.
    bool writeTailer();

    // Ends the writer thread. A file target is finished completely: when the end marker has
    // been queued, stop waits until the trailer is written. A network target (setNetworkAbort)
    // gets the bound to finish, then its output is interrupted and what is left is discarded.
    // Without an end marker the queue is simply closed. Safe to call twice.
    void stop();

    // Marks the output as a network target: abort() makes its blocking I/O fail (see
    // GX_AVEncoder::interrupt) and is called by stop() once boundMs have passed.
    void setNetworkAbort(std::function<void()> abort, int boundMs = kDefaultNetworkBoundMs);

    int capacity() const { return m_capacity; }
    int queued() { return m_queue->size(); }
    bool failed() const { return m_failed.load(); }
    bool trailerWritten() const { return m_trailerWritten.load(); }

    // The low byte k of key gives the mask k + 1, except 254 -> 1 and 255 -> 2 (never 0 or 255).
    static int scrambleMask(int key);
    // key as the writer derives it from its key text: atoi, or -1 without a text.
    static int keyFromText(const char* keyText);
    // Each byte b becomes ((b ^ mask) + mask) mod 256.
    static void scramble(uint8_t* data, int size, int mask);

    // True for the end marker packet.
    static bool isEndMarker(const AVPacket* pkt);

private:
    static void* static_RUN(void* writer);
    void running();
    bool writeOne(AVPacket* pkt);
    void fail(int err, const char* what);
    void signal(int a, int b);
    void markFinished();

    std::thread m_thread;
    AVFormatContext* m_output;
    std::unique_ptr<PacketQueue> m_queue;
    const int m_capacity;

    std::mutex m_signalMutex;  // guards m_cbFunc and m_cbParam
    GX_FullSignal m_cbFunc = nullptr;
    void* m_cbParam = nullptr;

    const bool m_scrambleAudio;
    const bool m_scrambleVideo;  // kept for callers; has no effect
    const char* m_keyText;
    const int m_key;

    std::function<void()> m_networkAbort;
    int m_networkBoundMs = kDefaultNetworkBoundMs;
    std::atomic<bool> m_tailerQueued{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_trailerWritten{false};
    std::atomic<bool> m_abandoned{false};  // set before a network output is interrupted

    std::mutex m_finishMutex;  // guards m_finished
    std::condition_variable m_finishedCond;
    bool m_finished = false;
};

}  // namespace GX
