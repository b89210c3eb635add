#include "MixAudio.h"

#include <QVariant>
#include <QtDebug>
#include <algorithm>
#include <cstring>

#include "CaptureMic.h"
#include "CaptureSys.h"
#include "EncoderRates.h"
#include "ICommon.h"
#include "IConfig.h"
#include "JitterBuffer.h"
#include "SilenceClock.h"
#include "SilenceVoice.h"

namespace {

const int kDefaultRate = 48000;
const int kMicRate = 8000;
// The clock's block: the encoder's audio queue holds 12 of them (240 ms) while it is busy.
const int kBlockMs = 20;
// Blocks the encoder refused wait this long in the mixer (2 s) to be offered again.
const std::size_t kUnsentBlocks = 100;
// The sound's timeline runs as far behind the clock as its sources need (a 20 ms block and its
// way through the sound server: some 60 ms), up to kMaxLagMs: at the stop the encoder fills at
// most half a second of sound still on its way with silence. A source later than that (one that
// delivers in bursts of seconds, as a sine source or some Bluetooth and USB microphones do) is
// mixed as it comes.
const int kMinLagMs = 0;
const int kMaxLagMs = 400;
// Room above the latest delivery seen, for its jitter.
const int kLagMarginMs = 40;
const std::int64_t kNanosPerSecond = 1000000000;
const char kVoiceControl[] = "KSVoiceControl";

int volumeFrom(int value) {
    return std::clamp(value, 0, 100);
}

// A usable rate from a stored value, or 0.
int rateFrom(const QVariant& value) {
    bool ok = false;
    const int rate = value.toInt(&ok);
    return ok && rate > 0 ? rate : 0;
}

}  // namespace

MixAudio* MixAudio::m_inst = nullptr;

MixAudio::MixAudio()
    : m_mic(nullptr),
      m_sys(nullptr),
      m_silence(new SilenceVoice()),
      m_micOn(true),
      m_sysOn(true),
      m_micVolume(100),
      m_sysVolume(100),
      m_oldPlatform(false),
      m_sysRate(kDefaultRate),
      m_micFailed(false),
      m_micMeter(2),
      m_sysMeter(7) {}

MixAudio::~MixAudio() {
    stopClock();  // joins its thread, which mixes with this mixer's buffers
    // The sources stop their threads in their destructors, before the hooks' context goes.
    delete m_sys;
    delete m_mic;
    delete m_silence;
    if (m_inst == this)
        m_inst = nullptr;
}

void MixAudio::init() {
    m_oldPlatform = m_common && m_common->is_xp();
    const QVariant stored = m_config ? m_config->read("SYS_HOOK_FREQ") : QVariant();
    const int rate = rateFrom(stored);
    m_sysRate = rate > 0 ? EncoderRates::usable(rate) : kDefaultRate;
    if (!stored.isNull() && rate != m_sysRate && m_config) {
        // A rate the encoder cannot take (an older version stored the server's 192000, or the
        // file was edited) would make every recording fail: repaired for good.
        qWarning("SYS_HOOK_FREQ=%s cannot be recorded; repaired to %d",
                 qPrintable(stored.toString()), int(m_sysRate));
        m_config->write("SYS_HOOK_FREQ", QVariant(int(m_sysRate)));
    }
    if (m_common)
        m_common->setGlobalVar("SYS_HOOK_FREQ", QVariant(int(m_sysRate)));
}

int MixAudio::recv_msg(const char* msg, void* payload) {
    if (!msg)
        return 0;
    if (!strcmp(msg, "SWITCH_MIC")) {
        if (payload)
            m_micOn = *static_cast<bool*>(payload);
        return true;
    }
    if (!strcmp(msg, "SWITCH_SYS")) {
        if (payload)
            m_sysOn = *static_cast<bool*>(payload);
        return true;
    }
    if (!strcmp(msg, "MIC_VALUE_CHANGE")) {
        if (payload)
            m_micVolume = volumeFrom(*static_cast<int*>(payload));
        return true;
    }
    if (!strcmp(msg, "SYS_VALUE_CHANGE")) {
        if (payload)
            m_sysVolume = volumeFrom(*static_cast<int*>(payload));
        return true;
    }
    return 0;
}

void MixAudio::readVoiceSettings() {
    if (!m_common)
        return;
    // An unset variable keeps the value in use (the defaults on a first recording).
    QVariant value = m_common->globalVar("VoiceControl/isMic");
    if (!value.isNull())
        m_micOn = value.toBool();
    value = m_common->globalVar("VoiceControl/isSys");
    if (!value.isNull())
        m_sysOn = value.toBool();
    value = m_common->globalVar("VoiceControl/micValue");
    if (!value.isNull())
        m_micVolume = volumeFrom(value.toInt());
    value = m_common->globalVar("VoiceControl/sysValue");
    if (!value.isNull())
        m_sysVolume = volumeFrom(value.toInt());
}

bool MixAudio::capture_init() {
    readVoiceSettings();
    init_mic();
    init_sys();
    return true;
}

void MixAudio::init_mic() {
    delete m_mic;
    m_mic = new CaptureMic();
    // The source delivers at its own rate; the buffer converts from it.
    m_mic->capture_init(kMicRate, 2, 16);
    m_mic->m_dataCallback = &MixAudio::Hook_MicData;
    m_mic->m_callbackContext = this;
}

void MixAudio::init_sys() {
    if (m_oldPlatform)
        return;
    delete m_sys;
    m_sys = nullptr;
    if (m_common) {
        const int rate = rateFrom(m_common->globalVar("SYS_HOOK_FREQ"));
        if (rate > 0)
            m_sysRate = EncoderRates::usable(rate);
    }
    m_sys = new CaptureSys();
    m_sys->setRateListener(&MixAudio::rememberSinkRate);
    m_sys->capture_init(m_sysRate, 2, 16);
    m_sys->m_dataCallback = &MixAudio::Hook_SysData;
    m_sys->m_callbackContext = this;
}

int MixAudio::micRate() const {
    return m_mic ? m_mic->rate() : kMicRate;
}

void MixAudio::prepareBuffers() {
    // The old platform records the microphone alone at its own rate.
    const int mixRate = m_oldPlatform ? kMicRate : int(m_sysRate);
    for (std::unique_ptr<JitterBuffer>* buffer : {&m_micBuffer, &m_sysBuffer}) {
        if (*buffer && (*buffer)->mixRate() == mixRate)
            (*buffer)->clear();
        else
            buffer->reset(new JitterBuffer(mixRate));
    }
    m_timelineStartNs = 0;
    m_lagNs = std::int64_t(kMinLagMs) * 1000000;
    m_blocksHeld = 0;
    m_pausedAtNs = 0;
    m_sysUnplacedLogged = false;
    m_micUnplacedLogged = false;
    m_blocksOut = 0;
    m_unsent.clear();
    m_blocksRefused = 0;
    m_blocksLost = 0;
}

void MixAudio::start(int*) {
    stopClock();
    // Sound of the previous recording must not leak in; no source and no clock runs here.
    prepareBuffers();
    // The clock first: the recording's sound starts with the recording, not once the sources
    // have opened (which takes a round trip to the sound server each).
    m_clock = std::make_unique<SilenceClock>(m_sysBuffer->mixRate(), kBlockMs);
    m_clock->m_tick = &MixAudio::onTick;
    m_clock->m_tickContext = this;
    m_clock->start();
    // Set before the system sound starts: its hook reads it on the library's thread.
    m_micFailed = false;
    if (m_mic) {
        int micError = 0;
        m_mic->start(&micError);
        if (micError != 0) {
            m_micFailed = true;
            send_msg(kVoiceControl, "MIC_NOT_FOUND", nullptr);
        }
    }
    if (m_sys) {
        int sysError = 0;
        m_sys->start(&sysError);
        if (sysError != 0) {
            m_sys->stop();  // a half-started capture must not deliver later
            qInfo("no system sound: the recording's sound is the microphone or silence");
        }
    }
}

void MixAudio::stop() {
    stopClock();
    if (m_mic)
        m_mic->stop();
    if (m_sys)
        m_sys->stop();
    logSummary();
}

void MixAudio::pause() {
    m_pausedAtNs = monotonicNs();
    if (m_clock)
        m_clock->pause();
    if (m_mic)
        m_mic->pause();
    if (m_sys)
        m_sys->pause();
}

void MixAudio::resume() {
    // What waited over the pause belongs before it.
    if (m_micBuffer)
        m_micBuffer->clear();
    if (m_sysBuffer)
        m_sysBuffer->clear();
    if (m_mic)
        m_mic->resume();
    if (m_sys)
        m_sys->resume();
    // The clock skips the paused time, and so does the timeline: the sources' capture times
    // after the pause include it.
    if (m_pausedAtNs != 0 && m_timelineStartNs != 0)
        m_timelineStartNs += monotonicNs() - m_pausedAtNs;
    m_pausedAtNs = 0;
    if (m_clock)
        m_clock->resume();
}

void MixAudio::stopClock() {
    if (!m_clock)
        return;
    m_clock->stop();
    m_clock.reset();
}

bool MixAudio::clockRunning() const {
    return m_clock && m_clock->running();
}

void MixAudio::logSummary() {
    if (!m_micBuffer || !m_sysBuffer)
        return;
    const JitterBuffer::Counts mic = m_micBuffer->counts();
    const JitterBuffer::Counts sys = m_sysBuffer->counts();
    const double rate = m_sysBuffer->mixRate();
    qInfo("audio: %lld blocks mixed (%lld ms behind the clock), %lld refusals by the encoder, %lld blocks lost, %zu not "
          "taken at the stop; microphone %.1f s in, %.1f s silent, %.1f s dropped, %.1f s too late, %+.3f s "
          "corrected; system sound %.1f s in, %.1f s silent, %.1f s dropped, %+.3f s corrected",
          (long long)m_blocksOut, (long long)(m_lagNs / 1000000), (long long)m_blocksRefused,
          (long long)m_blocksLost,
          m_unsent.size(), mic.framesIn / rate,
          mic.silentFrames / rate, mic.droppedFrames / rate, mic.lateFrames / rate,
          mic.correctedFrames / rate,
          sys.framesIn / rate, sys.silentFrames / rate, sys.droppedFrames / rate,
          sys.correctedFrames / rate);
}

void MixAudio::measure(LevelMeter& meter, int16_t* samples, int len, int volume,
                       const char* message) {
    if (std::optional<double> level = meter.apply(samples, len, volume)) {
        double payload = *level;
        send_msg(kVoiceControl, message, &payload);
    }
}

bool MixAudio::deliver(const void* data, int len, std::int64_t firstNs) {
    if (!m_dataCallback)
        return false;
    // The plug-in interface carries the time beside the call.
    setDataTime(firstNs);
    return m_dataCallback(const_cast<void*>(data), len, m_callbackContext);
}

bool MixAudio::Hook_MicData(void* data, int len, void* context) {
    return static_cast<MixAudio*>(context)->onMicData(static_cast<int16_t*>(data), len);
}

bool MixAudio::Hook_SysData(void* data, int len, void* context) {
    return static_cast<MixAudio*>(context)->onSysData(static_cast<int16_t*>(data), len);
}

bool MixAudio::onMicData(int16_t* samples, int len) {
    // A microphone that did not start counts as off.
    if (!samples || len < 4 || !m_micOn || m_micFailed || !m_micBuffer)
        return true;
    measure(m_micMeter, samples, len, m_micVolume, "UPDATE_MIC_VOICE");
    return m_micBuffer->push(samples, len / 4, micRate(), dataTime());
}

bool MixAudio::onSysData(int16_t* samples, int len) {
    if (!samples || len < 4 || !m_sysOn || !m_sysBuffer)
        return true;
    measure(m_sysMeter, samples, len, m_sysVolume, "UPDATE_SYS_VOICE");
    // CaptureSys has brought the block to the recording's rate.
    return m_sysBuffer->push(samples, len / 4, m_sysBuffer->mixRate(), dataTime());
}

void MixAudio::onTick(int16_t* block, int frames, std::int64_t dueNs, void* self) {
    static_cast<MixAudio*>(self)->mixBlock(block, frames, dueNs);
}

void MixAudio::mixBlock(int16_t* block, int frames, std::int64_t dueNs) {
    if (!m_micBuffer || !m_sysBuffer)
        return;
    if (m_blocksOut == 0 && m_timelineStartNs == 0)
        m_timelineStartNs = dueNs;  // the sound's timeline starts with the recording
    const bool sysPlaced = placeable(*m_sysBuffer, "the system sound", &m_sysUnplacedLogged);
    const bool micPlaced = placeable(*m_micBuffer, "the microphone", &m_micUnplacedLogged);
    followLateness(sysPlaced, micPlaced);
    const std::int64_t blockNs = blockStampNs(m_blocksOut);
    // Held while a source's sound for it may still be on its way: the timeline runs m_lagNs
    // behind the clock, never with a jump, so the encoder sees one steady stream.
    if (dueNs - blockNs < m_lagNs) {
        ++m_blocksHeld;
        return;
    }
    // A source is placed by its capture times: sound that comes later than the timeline waits
    // for is dropped as too late instead of shifting the source behind for good.
    m_sysBuffer->mixInto(block, frames, nullptr, sysPlaced ? blockNs : 0);
    m_micBuffer->mixInto(block, frames, nullptr, micPlaced ? blockNs : 0);
    ++m_blocksOut;
    deliverInOrder(block, frames, blockNs);
}

bool MixAudio::placeable(const JitterBuffer& buffer, const char* name, bool* logged) {
    const std::int64_t late = buffer.latenessNs();
    if (late <= std::int64_t(kMaxLagMs - kLagMarginMs) * 1000000)
        return true;
    // Waiting for it would leave the end of the recording's sound out (the encoder takes sound
    // up to the stop only): it is heard whole, that much behind.
    if (!*logged)
        qWarning("audio: %s delivers %lld ms after its capture, later than the mix can wait for "
                 "(%d ms): it is mixed as it comes, behind the rest of the recording",
                 name, (long long)(late / 1000000), kMaxLagMs);
    *logged = true;
    return false;
}

std::int64_t MixAudio::blockStampNs(std::int64_t blocks) const {
    // Exact from the start: rounding never adds up.
    const std::int64_t rate = m_sysBuffer->mixRate();
    const std::int64_t frames = blocks * (rate * kBlockMs / 1000);
    return m_timelineStartNs + frames / rate * kNanosPerSecond + frames % rate * kNanosPerSecond / rate;
}

void MixAudio::followLateness(bool sysPlaced, bool micPlaced) {
    // The latest a placed source has delivered, plus room for its jitter.
    const std::int64_t late = std::max(sysPlaced ? m_sysBuffer->latenessNs() : 0,
                                       micPlaced ? m_micBuffer->latenessNs() : 0);
    if (late <= 0)
        return;  // no capture times: the sources are mixed as they come
    const std::int64_t wanted = std::min<std::int64_t>(
        late + std::int64_t(kLagMarginMs) * 1000000, std::int64_t(kMaxLagMs) * 1000000);
    if (wanted <= m_lagNs)
        return;
    // Logged once per step of a tenth of a second, not for every millisecond of jitter.
    if (wanted / 100000000 > m_lagNs / 100000000)
        qInfo("audio: a source delivers %lld ms after its capture; the sound is mixed %lld ms "
              "behind",
              (long long)(late / 1000000), (long long)(wanted / 1000000));
    m_lagNs = wanted;
}

void MixAudio::deliverInOrder(const int16_t* block, int frames, std::int64_t firstNs) {
    while (!m_unsent.empty()) {
        const Unsent& oldest = m_unsent.front();
        if (!deliver(oldest.samples.data(), int(oldest.samples.size() * 2), oldest.firstNs)) {
            ++m_blocksRefused;
            break;
        }
        m_unsent.pop_front();
    }
    if (m_unsent.empty() && deliver(block, frames * 4, firstNs))
        return;
    if (m_unsent.empty())
        ++m_blocksRefused;
    m_unsent.push_back({std::vector<int16_t>(block, block + frames * 2), firstNs});
    if (m_unsent.size() > kUnsentBlocks) {
        m_unsent.pop_front();
        ++m_blocksLost;
    }
}

void MixAudio::rememberSinkRate(int rate) {
    MixAudio* self = m_inst;
    if (!self || !EncoderRates::accepts(rate))
        return;
    // Read at the next "INIT" by the encoder and by init_sys, never during a recording.
    if (self->m_common)
        self->m_common->setGlobalVar("SYS_HOOK_FREQ", QVariant(rate));
    if (self->m_config)
        self->m_config->write("SYS_HOOK_FREQ", QVariant(rate));
}
