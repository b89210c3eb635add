/*
 * Writes encoded packets to an FFmpeg output on a thread of its own. writeHeader sets the metadata
 * and writes the header, start launches running(), writePacket feeds the bounded queue,
 * writeTailer queues the end marker, and stop waits for the thread or cuts it short. running()
 * drains the queue, scrambling audio key packets when asked, until the end marker makes it flush
 * and write the trailer, or until a failed write calls fail(), which aborts the queue so blocked
 * producers return. m_finished under m_finishMutex tells stop() that the thread has left its loop.
 */
#include "GX_AVWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
}

namespace GX {

namespace {

// The end marker: a packet without data on a stream index no real packet carries. The queue
// keeps data-less packets as they are, so the marker arrives unchanged.
constexpr int kEndMarkerStream = -1;

// Longest "comment" kept in the container's metadata.
constexpr size_t kCommentMaxBytes = 511;

// Cuts text to at most maxBytes without splitting a UTF-8 sequence.
std::string truncateUtf8(const char* text, size_t maxBytes) {
    size_t len = std::strlen(text);
    if (len <= maxBytes) {
        return std::string(text, len);
    }
    len = maxBytes;
    // Backs up over continuation bytes (10xxxxxx) so the cut lands before a lead byte; e.g. with
    // maxBytes 511 and a two-byte character at offsets 510-511, text[511] is a continuation, len
    // becomes 510, and the character is dropped whole.
    while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) {
        --len;
    }
    return std::string(text, len);
}

}  // namespace

bool splite_metaInfo(char* text, char** title, char** mark) {
    if (text == nullptr) {
        return true;
    }
    char* piece = text;
    while (piece != nullptr) {
        // Each ';' becomes a NUL so the piece ends there; pieces without ':' are skipped, and a
        // later "title" or "mark" piece replaces an earlier one.
        char* next = std::strchr(piece, ';');
        if (next != nullptr) {
            *next++ = '\0';
        }
        char* colon = std::strchr(piece, ':');
        if (colon != nullptr) {
            *colon = '\0';
            char* value = colon + 1;
            std::printf("%s ------ %s\n", piece, value);
            if (std::strcmp(piece, "title") == 0 && title != nullptr) {
                *title = value;
            } else if (std::strcmp(piece, "mark") == 0 && mark != nullptr) {
                *mark = value;
            }
        }
        piece = next;
    }
    return true;
}

GX_AVWriter::GX_AVWriter(AVFormatContext* output, bool scrambleAudio, bool scrambleVideo,
                         const char* keyText, int capacity)
    : m_output(output),
      m_queue(new PacketQueue),
      m_capacity(capacity),
      m_scrambleAudio(scrambleAudio),
      m_scrambleVideo(scrambleVideo),
      m_keyText(keyText),
      m_key(keyFromText(keyText)) {}

GX_AVWriter::~GX_AVWriter() {
    stop();
}

void GX_AVWriter::registerFullSignal(GX_FullSignal cbFunc, void* param) {
    std::lock_guard<std::mutex> lock(m_signalMutex);
    m_cbFunc = cbFunc;
    m_cbParam = param;
}

void GX_AVWriter::signal(int a, int b) {
    // The callback is copied under the lock and called outside it, so a callback that registers
    // again cannot deadlock on m_signalMutex.
    GX_FullSignal func = nullptr;
    void* param = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_signalMutex);
        func = m_cbFunc;
        param = m_cbParam;
    }
    if (func != nullptr) {
        func(a, b, param);
    }
}

bool GX_AVWriter::writeHeader(const char* metaInfo) {
    if (metaInfo != nullptr) {
        std::fprintf(stderr, "== MetaInfo: %s\n", metaInfo);
        // splite_metaInfo cuts its input in place, so a writable copy with its NUL is parsed;
        // title and mark point into copy, which outlives the av_dict_set calls that copy the
        // values.
        std::vector<char> copy(metaInfo, metaInfo + std::strlen(metaInfo) + 1);
        char* title = nullptr;
        char* mark = nullptr;
        splite_metaInfo(copy.data(), &title, &mark);
        if (title != nullptr) {
            av_dict_set(&m_output->metadata, "title", title, 0);
        }
        if (mark != nullptr) {
            av_dict_set(&m_output->metadata, "comment",
                        truncateUtf8(mark, kCommentMaxBytes).c_str(), 0);
        }
    }
    const int err = avformat_write_header(m_output, nullptr);
    if (err < 0) {
        std::fprintf(stderr, "GX_AVWriter: header not written: %s\n", avErrorText(err).c_str());
        return false;
    }
    return true;
}

int GX_AVWriter::start() {
    // A second start while the thread exists does nothing and reports success.
    if (m_thread.joinable()) {
        return 0;
    }
    try {
        m_thread = std::thread([this] { static_RUN(this); });
    } catch (const std::system_error& e) {
        // A system_error carrying a zero code still reports failure, as -1.
        return e.code().value() != 0 ? e.code().value() : -1;
    }
    return 0;
}

void* GX_AVWriter::static_RUN(void* writer) {
    static_cast<GX_AVWriter*>(writer)->running();
    return nullptr;
}

bool GX_AVWriter::writePacket(AVPacket* pkt) {
    if (pkt == nullptr) {
        return false;
    }
    // The fill level is reported before the packet is queued, so the callback sees how many
    // packets this one waits behind.
    signal(m_capacity, m_queue->size());
    if (pkt->stream_index < 0) {  // would read as the end marker
        av_packet_unref(pkt);
        return false;
    }
    // A nonzero result from put_block (the queue was aborted by a failure or a stop) becomes
    // false.
    return m_queue->put_block(pkt, m_capacity) == 0;
}

bool GX_AVWriter::writeTailer() {
    PacketPtr marker(av_packet_alloc());
    if (!marker) {
        return false;
    }
    marker->stream_index = kEndMarkerStream;
    // put ignores the capacity, so the marker goes in even when the queue is full; m_tailerQueued
    // then lets stop() wait for the trailer.
    if (m_queue->put(marker.get()) != 0) {
        return false;
    }
    m_tailerQueued = true;
    // Still false when the queue has been aborted, as after a write failure, so the caller learns
    // that no trailer will follow.
    return !m_queue->aborted();
}

bool GX_AVWriter::isEndMarker(const AVPacket* pkt) {
    return pkt->data == nullptr && pkt->stream_index == kEndMarkerStream;
}

void GX_AVWriter::setNetworkAbort(std::function<void()> abort, int boundMs) {
    m_networkAbort = std::move(abort);
    m_networkBoundMs = boundMs;
}

void GX_AVWriter::running() {
    PacketPtr pkt(av_packet_alloc());
    while (pkt) {
        // Blocks for the next packet; a negative result means stop() or fail() aborted the queue.
        if (m_queue->get(pkt.get(), true) < 0) {
            break;  // stopped
        }
        if (isEndMarker(pkt.get())) {
            // A null packet flushes what FFmpeg's interleaver still holds, so it must come before
            // the trailer.
            int err = av_interleaved_write_frame(m_output, nullptr);
            if (err < 0) {
                fail(err, "flush");
                break;
            }
            err = av_write_trailer(m_output);
            if (err < 0) {
                fail(err, "trailer");
                break;
            }
            m_trailerWritten = true;
            break;
        }
        if (!writeOne(pkt.get())) {
            break;
        }
    }
    // Reached on every way out of the loop, including a failed allocation, so stop() never waits
    // on a thread that has already ended.
    markFinished();
}

bool GX_AVWriter::writeOne(AVPacket* pkt) {
    // Audio is stream 1 when both streams exist; every AAC packet is a key frame.
    if (m_scrambleAudio && pkt->stream_index == 1 && (pkt->flags & AV_PKT_FLAG_KEY) &&
        pkt->data != nullptr && av_packet_make_writable(pkt) >= 0) {
        // av_packet_make_writable runs first, so a buffer shared with other references is copied
        // before its bytes are changed.
        scramble(pkt->data, pkt->size, scrambleMask(m_key));
    }
    const int err = av_interleaved_write_frame(m_output, pkt);
    // The reference is dropped whether or not the write succeeded, because pkt is reused for the
    // next get.
    av_packet_unref(pkt);
    if (err < 0) {
        fail(err, "packet");
        return false;
    }
    return true;
}

void GX_AVWriter::fail(int err, const char* what) {
    m_failed = true;
    // Release an encode thread waiting for room; every later writePacket fails at once.
    m_queue->abort();
    if (m_abandoned || err == AVERROR_EXIT) {
        return;  // the output was interrupted on purpose (a stop): nothing to report
    }
    std::fprintf(stderr, "GX_AVWriter: %s write failed: %s\n", what, avErrorText(err).c_str());
    // The second figure names the cause when the system gave one (an errno), else -1.
    signal(-1, err < 0 && err > -4096 ? AVUNERROR(err) : -1);
}

void GX_AVWriter::markFinished() {
    std::lock_guard<std::mutex> lock(m_finishMutex);
    m_finished = true;
    m_finishedCond.notify_all();
}

void GX_AVWriter::stop() {
    if (m_thread.joinable() && m_tailerQueued) {
        std::unique_lock<std::mutex> lock(m_finishMutex);
        if (m_networkAbort) {
            // A server that stops answering must not hold the stop: give it the bound, then
            // make its blocking writes fail.
            const bool done = m_finishedCond.wait_for(
                lock, std::chrono::milliseconds(m_networkBoundMs), [this] { return m_finished; });
            if (!done) {
                // Set before the abort, so that fail() takes the errors that follow as intended
                // and does not signal them.
                m_abandoned = true;
                lock.unlock();
                m_networkAbort();
            }
        } else {
            // A file without its trailer is unreadable (MP4): let the thread write everything.
            m_finishedCond.wait(lock, [this] { return m_finished; });
        }
    }
    // Runs after any wait: it releases a thread still blocked in get when no marker came and makes
    // later writePacket calls fail; join runs only once, so a second stop() is harmless.
    m_queue->abort();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

int GX_AVWriter::keyFromText(const char* keyText) {
    // atoi gives 0 for text without leading digits.
    return keyText != nullptr ? std::atoi(keyText) : -1;
}

int GX_AVWriter::scrambleMask(int key) {
    const int k = key & 0xFF;
    // Examples: key 5 gives mask 6; key -1 has low byte 255 and gives mask 2.
    if (k == 254) {
        return 1;
    }
    if (k == 255) {
        return 2;
    }
    return k + 1;
}

void GX_AVWriter::scramble(uint8_t* data, int size, int mask) {
    for (int i = 0; i < size; ++i) {
        // Example with mask 6: byte 0x10 XOR 6 is 0x16, plus 6 is 0x1C; a sum above 255 wraps
        // through the uint8_t cast.
        data[i] = static_cast<uint8_t>((data[i] ^ mask) + mask);
    }
}

}  // namespace GX
