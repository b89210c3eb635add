#include "GX_LiveOutput.h"

#include "GX_AVWriter.h"

#include <algorithm>
#include <system_error>
#include <cstdio>

extern "C" {
#include <libavutil/time.h>
}


namespace GX {

namespace {

// The end marker as the file writer knows it: no data, a stream index no real packet carries.
constexpr int kEndMarkerStream = -1;

bool isEndMarker(const AVPacket* pkt) {
    return GX_AVWriter::isEndMarker(pkt);
}

}  // namespace

GX_LiveOutput::GX_LiveOutput(std::string url,
                             const std::vector<const AVCodecParameters*>& streams,
                             int retrySeconds, EventFn onEvent,
                             std::function<bool()> outerInterrupt)
    : m_url(std::move(url)),
      m_retrySeconds(std::max(0, retrySeconds)),
      m_onEvent(std::move(onEvent)),
      m_outerInterrupt(std::move(outerInterrupt)) {
    for (const AVCodecParameters* params : streams) {
        AVCodecParameters* copy = avcodec_parameters_alloc();
        if (copy != nullptr && avcodec_parameters_copy(copy, params) < 0) {
            avcodec_parameters_free(&copy);
        }
        m_params.push_back(copy);
    }
}

GX_LiveOutput::~GX_LiveOutput() {
    finish(0);
    for (AVCodecParameters*& params : m_params) {
        avcodec_parameters_free(&params);
    }
}

int GX_LiveOutput::backoffSeconds(int attempt) {
    int seconds = 1;
    for (int i = 0; i < attempt && seconds < kMaxBackoffSeconds; ++i) {
        seconds *= 2;
    }
    return std::min(seconds, kMaxBackoffSeconds);
}

int GX_LiveOutput::start() {
    if (m_thread.joinable()) {
        return 0;
    }
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        return e.code().value() != 0 ? e.code().value() : -1;
    }
    return 0;
}

int GX_LiveOutput::connectNow(bool* opened) {
    const int err = connect(opened);
    if (err >= 0) {
        ++m_connections;
    }
    return err;
}

void GX_LiveOutput::put(const AVPacket* pkt, AVRational timeBase) {
    if (m_stop || pkt == nullptr || pkt->stream_index < 0) {
        return;
    }
    if (m_queue.byte_size() > kQueueLimitBytes) {
        // The server does not keep up (or is away): drop rather than hold the encoder. The
        // thread restarts at a key frame once it sees the gap (queue emptied below).
        m_queue.flush();
        m_gap = true;
        return;
    }
    PacketPtr copy(av_packet_alloc());
    if (copy && av_packet_ref(copy.get(), pkt) >= 0) {
        copy->time_base = timeBase;
        m_queue.put(copy.get());
    }
}

void GX_LiveOutput::endStream() {
    m_stop = true;
    if (!m_finishQueued.exchange(true)) {
        PacketPtr marker(av_packet_alloc());
        if (marker) {
            marker->stream_index = kEndMarkerStream;
            m_queue.put(marker.get());
        }
    }
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_waitCond.notify_all();  // ends a back-off sleep
}

void GX_LiveOutput::interrupt() {
    m_abandon = true;
}

void GX_LiveOutput::finish(int boundMs) {
    if (!m_thread.joinable()) {
        return;
    }
    endStream();
    {
        std::unique_lock<std::mutex> lock(m_waitMutex);
        if (!m_waitCond.wait_for(lock, std::chrono::milliseconds(std::max(0, boundMs)),
                                 [this] { return m_done; })) {
            // A server that takes nothing must not hold the stop.
            m_abandon = true;
        }
    }
    m_queue.abort();
    m_thread.join();
}

int GX_LiveOutput::interruptCallback(void* output) {
    return static_cast<GX_LiveOutput*>(output)->interruptNow() ? 1 : 0;
}

bool GX_LiveOutput::interruptNow() const {
    if (m_abandon || (m_outerInterrupt && m_outerInterrupt())) {
        return true;
    }
    const int64_t deadline = m_blockDeadlineUs;
    if (deadline != 0 && av_gettime_relative() > deadline) {
        m_timedOut = true;
        return true;
    }
    return false;
}

void GX_LiveOutput::beginBlocking(int boundMs) {
    m_timedOut = false;
    m_blockDeadlineUs = av_gettime_relative() + int64_t(boundMs) * 1000;
}

void GX_LiveOutput::endBlocking() {
    m_blockDeadlineUs = 0;
}

void GX_LiveOutput::report(GX_LiveEvent event, int value) {
    if (m_onEvent) {
        m_onEvent(event, value);
    }
}

GX_LiveStartFailure GX_LiveOutput::startFailure(int err, bool timedOut) {
    if (timedOut || err == AVERROR(ETIMEDOUT)) {
        return GX_LiveStartFailure::NoAnswer;
    }
    if (err == AVERROR(ECONNREFUSED) || err == AVERROR(EHOSTUNREACH) ||
        err == AVERROR(ENETUNREACH) || err == AVERROR(EADDRNOTAVAIL)) {
        return GX_LiveStartFailure::Unreachable;
    }
    // The server took the connection and then turned the publish down: an error answer, or
    // the connection closed on an unknown application or stream name (EIO).
    return GX_LiveStartFailure::Refused;
}

int GX_LiveOutput::connect(bool* opened) {
    if (opened != nullptr) {
        *opened = false;
    }
    closeConnection();
    AVFormatContext* raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, av_guess_format("flv", nullptr, nullptr),
                                             nullptr, nullptr);
    if (raw == nullptr) {
        return err < 0 ? err : AVERROR(ENOMEM);
    }
    m_ctx.reset(raw);
    raw->interrupt_callback.callback = &GX_LiveOutput::interruptCallback;
    raw->interrupt_callback.opaque = this;
    for (AVCodecParameters* params : m_params) {
        AVStream* stream = avformat_new_stream(raw, nullptr);
        if (stream == nullptr || params == nullptr ||
            avcodec_parameters_copy(stream->codecpar, params) < 0) {
            closeConnection();
            return AVERROR(ENOMEM);
        }
        stream->time_base = AVRational{1, 1000};
    }
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "send_buffer_size", kSendBufferBytes, 0);
    beginBlocking(kConnectBoundMs);
    err = avio_open2(&raw->pb, m_url.c_str(), AVIO_FLAG_WRITE, &raw->interrupt_callback,
                     &options);
    av_dict_free(&options);
    if (err >= 0) {
        if (opened != nullptr) {
            *opened = true;
        }
        err = avformat_write_header(raw, nullptr);
    }
    endBlocking();
    if (err < 0) {
        closeConnection();
    } else {
        m_progress.attach(m_url);
    }
    return err;
}

void GX_LiveOutput::closeConnection() {
    if (!m_ctx) {
        return;
    }
    m_progress.detach();
    // Closing says goodbye to the server; one that does not listen must not hold us.
    beginBlocking(500);
    m_ctx.reset();
    endBlocking();
}

GX_LiveOutput::Outcome GX_LiveOutput::pump(bool dropUntilKeyFrame) {
    PacketPtr pkt(av_packet_alloc());
    bool waitKey = dropUntilKeyFrame;
    int videoIndex = -1;
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i] != nullptr && m_params[i]->codec_type == AVMEDIA_TYPE_VIDEO) {
            videoIndex = int(i);
        }
    }
    while (pkt) {
        if (m_queue.get(pkt.get(), true) < 0) {
            return Outcome::Stopped;
        }
        if (isEndMarker(pkt.get())) {
            beginBlocking(kStallMs);
            int err = av_interleaved_write_frame(m_ctx.get(), nullptr);
            if (err >= 0) {
                err = av_write_trailer(m_ctx.get());
            }
            endBlocking();
            return Outcome::Finished;
        }
        const int index = pkt->stream_index;
        if (index < 0 || index >= int(m_ctx->nb_streams)) {
            av_packet_unref(pkt.get());
            continue;
        }
        if (m_gap.exchange(false)) {
            waitKey = true;
        }
        if (waitKey && videoIndex >= 0) {
            // A new connection (or a gap) starts with a picture that decodes on its own.
            if (index != videoIndex || !(pkt->flags & AV_PKT_FLAG_KEY)) {
                av_packet_unref(pkt.get());
                continue;
            }
            waitKey = false;
        }
        av_packet_rescale_ts(pkt.get(), pkt->time_base, m_ctx->streams[index]->time_base);
        beginBlocking(kStallMs);
        const int err = av_interleaved_write_frame(m_ctx.get(), pkt.get());
        const bool timedOut = m_timedOut;
        endBlocking();
        av_packet_unref(pkt.get());
        if (err < 0) {
            if (m_stop && m_abandon) {
                return Outcome::Stopped;
            }
            std::fprintf(stderr, "GX_LiveOutput: write failed: %s\n",
                         timedOut ? "no progress" : avErrorText(err).c_str());
            return timedOut ? Outcome::Stalled : Outcome::Lost;
        }
        m_everStreamed = true;
        if (m_progress.stalled(av_gettime_relative(), int64_t(kStallMs) * 1000)) {
            std::fputs("GX_LiveOutput: the server takes nothing any more\n", stderr);
            return Outcome::Stalled;
        }
    }
    return Outcome::Stopped;
}

bool GX_LiveOutput::sleepFor(int seconds) {
    std::unique_lock<std::mutex> lock(m_waitMutex);
    return !m_waitCond.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stop.load(); });
}

void GX_LiveOutput::run() {
    using Clock = std::chrono::steady_clock;
    bool first = true;  // the first try: what is queued since the start belongs to the stream
    bool lostBefore = false;
    Clock::time_point lostAt;
    int attempt = 0;
    bool down = false;  // lost (or never connected) and not connected again
    GX_LiveEvent lastLoss = GX_LiveEvent::Lost;
    for (;;) {
        if (m_stop && !first) {
            break;  // a stop during the back-off: nothing more to send
        }
        const bool connectedBefore = first && m_ctx != nullptr;  // connectNow() did it
        const int err = connectedBefore ? 0 : connect();
        const bool fresh = first;
        first = false;
        if (err >= 0) {
            if (!connectedBefore) {
                ++m_connections;
            }
            down = false;
            if (lostBefore) {
                report(GX_LiveEvent::Connected, 0);
            }
            // Packets queued while there was no connection are old news for a live stream;
            // the first connection keeps them (the stream starts at the recording's start).
            if (!fresh && !m_stop) {
                m_queue.flush();
            }
            const Outcome outcome = pump(!fresh);
            if (outcome == Outcome::Finished || outcome == Outcome::Stopped) {
                break;
            }
            lastLoss = outcome == Outcome::Stalled ? GX_LiveEvent::Stalled : GX_LiveEvent::Lost;
            closeConnection();
            lostBefore = true;
            down = true;
            lostAt = Clock::now();
            attempt = 0;
        } else {
            down = true;
            const bool timedOut = m_timedOut;
            if (m_stop) {
                break;
            }
            std::fprintf(stderr, "GX_LiveOutput: connect failed: %s\n",
                         timedOut ? "no answer" : avErrorText(err).c_str());
            if (!lostBefore) {
                lostBefore = true;
                lostAt = Clock::now();
                lastLoss = timedOut ? GX_LiveEvent::Stalled : GX_LiveEvent::Lost;
            }
        }
        const int elapsed = int(
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - lostAt).count());
        const int left = m_retrySeconds - elapsed;
        if (left <= 0) {
            break;  // given up below
        }
        const int wait = std::min(backoffSeconds(attempt++), left);
        report(lastLoss, wait);
        if (!sleepFor(wait)) {
            break;
        }
        // Packets keep coming while we wait; the next connection starts from fresh ones.
        m_queue.flush();
    }
    closeConnection();
    if (down) {
        // Out of time, or the recording ended while the stream was away: either way the
        // stream did not carry the recording to its end.
        m_gaveUp = true;
        report(GX_LiveEvent::GaveUp, 0);
    }
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_done = true;
    m_waitCond.notify_all();
}

}  // namespace GX
