#include "SonbridgeAudio.h"

#include <cstring>

namespace {

// Bounds every wait for the server, so a stuck server costs seconds, never a hang.
const int kServerTimeoutMs = 3000;

}  // namespace

SonbridgeAudio::SonbridgeAudio()
    : m_ready(false),
      m_stream(nullptr),
      m_format{},
      m_formatKnown(false),
      m_blockMs(20),
      m_callback(nullptr),
      m_callbackContext(nullptr),
      m_blocks(0) {
    m_session.lock();
    uint32_t rate = 0;
    m_ready = m_session.connect(kServerTimeoutMs) &&
              m_session.queryDefaultSink(kServerTimeoutMs, &rate, &m_monitor);
    if (m_ready)
        setFormat(rate);
    m_lastError = m_session.error();
    m_session.unlock();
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
    // The default sink may have changed since the last start; capture the current one and
    // report its rate.
    uint32_t rate = 0;
    std::string monitor;
    if (!m_session.queryDefaultSink(kServerTimeoutMs, &rate, &monitor)) {
        m_lastError = m_session.error();
        m_session.unlock();
        return;
    }
    m_monitor = monitor;
    pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 2};
    m_stream = pa_stream_new(m_session.context(), "Kestrova system sound", &spec, nullptr);
    if (!m_stream) {
        m_lastError = std::string("cannot create a record stream: ") +
                      pa_strerror(pa_context_errno(m_session.context()));
        m_session.unlock();
        return;
    }
    pa_stream_set_state_callback(m_stream, streamStateChanged, this);
    pa_stream_set_read_callback(m_stream, streamReadable, this);
    // Without a fragment size the server would deliver about two seconds at a time.
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(m_blockMs * PA_USEC_PER_MSEC, &spec));
    if (pa_stream_connect_record(m_stream, m_monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) <
        0) {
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
    // Report what the server actually gives us.
    const pa_sample_spec* actual = pa_stream_get_sample_spec(m_stream);
    setFormat(actual ? actual->rate : rate);
    m_blocksOut.reset(pa_usec_to_bytes(m_blockMs * PA_USEC_PER_MSEC, actual ? actual : &spec));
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

void SonbridgeAudio::streamStateChanged(pa_stream*, void* self) {
    static_cast<SonbridgeAudio*>(self)->m_session.signal();
}

void SonbridgeAudio::streamReadable(pa_stream*, size_t, void* self) {
    static_cast<SonbridgeAudio*>(self)->deliverReadable();
}

void SonbridgeAudio::deliverReadable() {
    auto deliver = [this](char* block, std::size_t bytes) {
        m_callback(block, static_cast<int>(bytes), m_callbackContext);
        ++m_blocks;
    };
    while (m_stream && pa_stream_readable_size(m_stream) > 0) {
        const void* data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(m_stream, &data, &length) < 0 || length == 0)
            return;
        // data is null for a hole in the stream: nothing to deliver, only to skip.
        if (data && m_callback)
            m_blocksOut.append(data, length, deliver);
        pa_stream_drop(m_stream);
    }
}
