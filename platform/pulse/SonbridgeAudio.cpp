#include "SonbridgeAudio.h"

#include <cstring>
#include <ctime>

namespace {

// Bounds every wait for the server, so a stuck server costs seconds, never a hang.
const int kServerTimeoutMs = 3000;

}  // namespace

SonbridgeAudio::SonbridgeAudio(Device device)
    : m_device(device),
      m_ready(false),
      m_stream(nullptr),
      m_streaming(false),
      m_format{},
      m_formatKnown(false),
      m_blockMs(20),
      m_callback(nullptr),
      m_callbackContext(nullptr),
      m_lostCallback(nullptr),
      m_lostContext(nullptr),
      m_blocks(0),
      m_blockCaptureNs(0) {
    m_session.lock();
    uint32_t rate = 0;
    m_ready = m_session.connect(kServerTimeoutMs);
    if (m_ready && m_device == Device::SinkMonitor)
        m_ready = m_session.queryDefaultSink(kServerTimeoutMs, &rate, &m_monitor);
    // A missing microphone is only an error at start(): one may be plugged in by then.
    if (m_ready && m_device == Device::DefaultSource &&
        !m_session.queryDefaultSource(kServerTimeoutMs, &rate, &m_monitor))
        rate = 0;
    if (rate > 0)
        setFormat(rate);
    m_lastError = m_session.error();
    m_session.unlock();
}

bool SonbridgeAudio::findDevice(uint32_t* rate, std::string* name) {
    const bool found = m_device == Device::SinkMonitor
                           ? m_session.queryDefaultSink(kServerTimeoutMs, rate, name)
                           : m_session.queryDefaultSource(kServerTimeoutMs, rate, name);
    if (!found)
        m_lastError = m_session.error();
    return found;
}

SonbridgeAudio::~SonbridgeAudio() {
    m_session.lock();
    closeStream();
    m_session.unlock();
    // m_session's destructor then joins libpulse's thread.
}

void SonbridgeAudio::setFormat(uint32_t rate) {
    m_format.wFormatTag = 1;
    m_format.nChannels = 2;
    m_format.nSamplesPerSec = rate;
    m_format.wBitsPerSample = 16;
    m_format.nBlockAlign = 4;
    m_format.nAvgBytesPerSec = rate * 4;
    m_format.cbSize = 0;
    m_formatKnown = true;
}

const char* SonbridgeAudio::lastError() {
    return m_lastError.c_str();
}

void SonbridgeAudio::destroy() {
    delete this;
}

bool SonbridgeAudio::isCapturing() {
    m_session.lock();
    bool capturing = m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
    m_session.unlock();
    return capturing;
}

void SonbridgeAudio::start() {
    m_session.lock();
    closeStream();
    m_session.setError("");
    // The default device may have changed since the last start; capture the current one and
    // report its rate.
    uint32_t rate = 0;
    std::string monitor;
    if (!findDevice(&rate, &monitor)) {
        m_session.unlock();
        return;
    }
    m_monitor = monitor;
    // Two channels at the device's own rate: the server copies a mono source to both, and the
    // client converts the rate.
    pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 2};
    m_stream = pa_stream_new(m_session.context(),
                             m_device == Device::SinkMonitor ? "Kestrova system sound"
                                                             : "Kestrova microphone",
                             &spec, nullptr);
    if (!m_stream) {
        m_lastError = std::string("cannot create a record stream: ") +
                      pa_strerror(pa_context_errno(m_session.context()));
        m_session.unlock();
        return;
    }
    // Whole blocks at this rate from the first piece on: pieces can come while start() waits
    // below.
    setFormat(rate);
    m_blocksOut.reset(pa_usec_to_bytes(m_blockMs * PA_USEC_PER_MSEC, &spec));
    pa_stream_set_state_callback(m_stream, streamStateChanged, this);
    pa_stream_set_read_callback(m_stream, streamReadable, this);
    // Without a fragment size the server would deliver about two seconds at a time; with it
    // (and ADJUST_LATENCY) a source that can lower its latency, as a sine source or a sound
    // card, delivers one block at a time instead of in bursts.
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(m_blockMs * PA_USEC_PER_MSEC, &spec));
    // Timing updates let every block be stamped with the time it was played.
    // A microphone that goes away must not be replaced by whatever the server falls back to
    // (a sink's monitor: the system sound twice): its stream ends and the loss is reported.
    const auto flags = pa_stream_flags_t(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
        (m_device == Device::DefaultSource ? PA_STREAM_DONT_MOVE : 0));
    if (pa_stream_connect_record(m_stream, m_monitor.c_str(), &attr, flags) < 0) {
        m_lastError = std::string("cannot record from ") + m_monitor + ": " +
                      pa_strerror(pa_context_errno(m_session.context()));
        closeStream();
        m_session.unlock();
        return;
    }
    pa_stream* stream = m_stream;
    bool settled = m_session.waitUntil(
        [stream] {
            pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        kServerTimeoutMs);
    if (!settled || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        m_lastError = settled ? std::string("cannot record from ") + m_monitor + ": " +
                                    pa_strerror(pa_context_errno(m_session.context()))
                              : "no answer from the sound server for " + m_monitor;
        closeStream();
        m_session.unlock();
        return;
    }
    // Report what the server actually gives us (the format asked for: no FIX flags).
    const pa_sample_spec* actual = pa_stream_get_sample_spec(m_stream);
    setFormat(actual ? actual->rate : rate);
    m_streaming = true;
    m_lastError.clear();
    m_session.unlock();
}

void SonbridgeAudio::stop() {
    m_session.lock();
    closeStream();
    m_session.unlock();
}

void SonbridgeAudio::closeStream() {
    if (!m_stream)
        return;
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_streaming = false;
}

const char* SonbridgeAudio::sourceName() {
    return m_monitor.c_str();
}

uint64_t SonbridgeAudio::blockCount() {
    return m_blocks.load();
}

void SonbridgeAudio::setBlockMs(int ms) {
    m_session.lock();
    m_blockMs = ms < 1 ? 1 : (ms > 1000 ? 1000 : ms);
    m_session.unlock();
}

const SonbridgeWaveFormat* SonbridgeAudio::currentFormat() {
    return m_formatKnown ? &m_format : nullptr;
}

void SonbridgeAudio::registerCallback(SonbridgeDataFn fn, void* context) {
    m_session.lock();
    m_callback = fn;
    m_callbackContext = context;
    m_session.unlock();
}

void SonbridgeAudio::registerLostCallback(SonbridgeLostFn fn, void* context) {
    m_session.lock();
    m_lostCallback = fn;
    m_lostContext = context;
    m_session.unlock();
}

void SonbridgeAudio::streamStateChanged(pa_stream* stream, void* self) {
    auto* me = static_cast<SonbridgeAudio*>(self);
    if (stream == me->m_stream && me->m_streaming && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        me->reportLost();
    me->m_session.signal();
}

void SonbridgeAudio::reportLost() {
    m_streaming = false;
    // The server kills the stream when its device goes, and fails it when the server goes.
    m_lastError = "recording from \"" + m_monitor + "\" stopped: " +
                  pa_strerror(pa_context_errno(m_session.context()));
    if (m_lostCallback)
        m_lostCallback(m_lastError.c_str(), m_lostContext);
}

void SonbridgeAudio::streamReadable(pa_stream*, size_t, void* self) {
    static_cast<SonbridgeAudio*>(self)->deliverReadable();
}

int64_t SonbridgeAudio::blockCaptureNs() {
    return m_blockCaptureNs;
}

int64_t SonbridgeAudio::oldestUnreadNs() {
    pa_usec_t latency = 0;
    int negative = 0;
    if (!m_stream || pa_stream_get_latency(m_stream, &latency, &negative) < 0)
        return 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // A monitor's latency is negative when its data is read before the sink has played it.
    const int64_t latencyNs = int64_t(latency) * 1000;
    return negative ? nowNs + latencyNs : nowNs - latencyNs;
}

void SonbridgeAudio::deliverReadable() {
    const int64_t bytesPerSecond = int64_t(m_format.nAvgBytesPerSec);
    int64_t pieceNs = oldestUnreadNs();  // when the first byte of the next piece was played
    int64_t blockInPiece = 0;            // blocks completed in the current piece
    int64_t pendingBefore = 0;           // bytes of the current block taken from earlier pieces
    auto deliver = [&](char* block, std::size_t bytes) {
        // This block began blockInPiece blocks into the piece, less what earlier pieces gave it.
        const int64_t startByte = blockInPiece * int64_t(bytes) - pendingBefore;
        m_blockCaptureNs = pieceNs != 0 && bytesPerSecond > 0
                               ? pieceNs + startByte * 1000000000 / bytesPerSecond
                               : 0;
        ++blockInPiece;
        m_callback(block, static_cast<int>(bytes), m_callbackContext);
        ++m_blocks;
    };
    while (m_stream && pa_stream_readable_size(m_stream) > 0) {
        const void* data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(m_stream, &data, &length) < 0 || length == 0)
            return;
        // data is null for a hole in the stream: nothing to deliver, only to skip.
        if (data && m_callback) {
            blockInPiece = 0;
            pendingBefore = int64_t(m_blocksOut.pending());
            m_blocksOut.append(data, length, deliver);
        }
        pa_stream_drop(m_stream);
        if (pieceNs != 0 && bytesPerSecond > 0)
            pieceNs += int64_t(length) * 1000000000 / bytesPerSecond;
    }
    m_blockCaptureNs = 0;
}
