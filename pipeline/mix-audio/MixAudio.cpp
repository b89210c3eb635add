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
#include "MixData.h"
#include "SilenceClock.h"
#include "SilenceVoice.h"

namespace {

const int kDefaultRate = 48000;
const int kMicRate = 8000;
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
      m_silenceClock(nullptr),
      m_micPlainMeter(2),
      m_micMixMeter(2),
      m_micDirectMeter(2),
      m_sysMixMeter(7),
      m_sysDirectMeter(7),
      m_delivery{} {}

MixAudio::~MixAudio() {
    stopSilenceClock();  // joins its thread, which calls the hook with this mixer as context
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
    m_mic->capture_init(kMicRate, 2, 16);
    m_mic->m_dataCallback = &MixAudio::Hook_MicData;
    m_mic->m_callbackContext = this;
    // The microphone's thread is this one; leftovers of the last recording must not leak in.
    m_resampler.reset();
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

void MixAudio::start(int*) {
    stopSilenceClock();
    MixData::instance().clear();
    // Set before the system sound starts: its hook reads it on the library's thread.
    m_micFailed = false;
    if (m_mic) {
        int micError = 0;
        m_mic->start(&micError);
        if (micError != 0) {
            // Mixing would hold every system-sound block back for microphone data that never
            // comes, and the encoder, which paces its video on the audio, would stall.
            m_micFailed = true;
            send_msg(kVoiceControl, "MIC_NOT_FOUND", nullptr);
        }
    }
    bool sysCaptures = false;
    if (m_sys) {
        int sysError = 0;
        m_sys->start(&sysError);
        sysCaptures = sysError == 0;
        if (!sysCaptures)
            m_sys->stop();  // a half-started capture must not deliver next to the clock
    }
    MixData::instance().setRunning(true);
    // No system sound to pace the output (no library, no server, or it would not start): the
    // clock supplies silence at the system rate. On the old platform there is no system-sound
    // source and the microphone delivers on its own.
    if (m_sys && !sysCaptures)
        startSilenceClock();
}

void MixAudio::stop() {
    stopSilenceClock();
    if (m_mic)
        m_mic->stop();
    if (m_sys)
        m_sys->stop();
    MixData::instance().setRunning(false);
}

void MixAudio::pause() {
    if (m_silenceClock)
        m_silenceClock->pause();
    if (m_mic)
        m_mic->pause();
    if (m_sys && !m_silenceClock)
        m_sys->pause();
    MixData::instance().setRunning(false);
}

void MixAudio::resume() {
    if (m_mic)
        m_mic->resume();
    if (m_sys && !m_silenceClock)
        m_sys->resume();
    MixData::instance().setRunning(true);
    if (m_silenceClock)
        m_silenceClock->resume();
}

void MixAudio::startSilenceClock() {
    stopSilenceClock();
    m_silenceClock = new SilenceClock(m_sysRate);
    m_silenceClock->m_dataCallback = &MixAudio::Hook_SysData;
    m_silenceClock->m_callbackContext = this;
    m_silenceClock->start();
    qInfo("no system sound: a silence clock of %d Hz paces the recording", int(m_sysRate));
}

void MixAudio::stopSilenceClock() {
    if (!m_silenceClock)
        return;
    m_silenceClock->stop();
    delete m_silenceClock;
    m_silenceClock = nullptr;
}

bool MixAudio::silenceClockRunning() const {
    return m_silenceClock && m_silenceClock->running();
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
    setDataTime(firstNs);
    return m_dataCallback(const_cast<void*>(data), len, m_callbackContext);
}

std::int64_t MixAudio::durationNs(int bytes, int rate) {
    // 2-channel signed 16-bit: four bytes per frame.
    return rate > 0 ? std::int64_t(bytes) / 4 * 1000000000 / rate : 0;
}

std::int64_t MixAudio::arrivedNs(int len, int rate) {
    // A source that did not say: the block was captured just before it arrived.
    const std::int64_t given = dataTime();
    return given != 0 ? given : monotonicNs() - durationNs(len, rate);
}

bool MixAudio::Hook_MicData(void* data, int len, void* context) {
    return static_cast<MixAudio*>(context)->onMicData(static_cast<int16_t*>(data), len);
}

bool MixAudio::Hook_SysData(void* data, int len, void* context) {
    return static_cast<MixAudio*>(context)->onSysData(static_cast<int16_t*>(data), len);
}

bool MixAudio::onMicData(int16_t* samples, int len) {
    if (!samples || len <= 0)
        return true;
    const std::int64_t firstNs = arrivedNs(len, kMicRate);
    if (m_oldPlatform) {
        if (m_micOn)
            measure(m_micPlainMeter, samples, len, m_micVolume, "UPDATE_MIC_VOICE");
        else
            std::memset(samples, 0, len);
        return deliver(samples, len, firstNs);
    }
    if (!m_micOn || m_micFailed)
        return true;
    const bool mixed = m_sysOn;
    measure(mixed ? m_micMixMeter : m_micDirectMeter, samples, len, m_micVolume,
            "UPDATE_MIC_VOICE");
    int outLen = 0;
    const int16_t* resampled = m_resampler.process(samples, len, m_sysRate, &outLen);
    if (mixed) {
        MixData::instance().push_data(resampled, outLen, MD_MIC, true);
        return true;
    }
    if (outLen <= 0)
        return true;  // SoundTouch is still filling its window: nothing to pass yet
    // What comes out ends with the newest input the resampler has let through: about now.
    const std::int64_t blockEndNs = firstNs + durationNs(len, kMicRate);
    return deliver(resampled, outLen, blockEndNs - durationNs(outLen, m_sysRate));
}

bool MixAudio::onSysData(int16_t* samples, int len) {
    if (!samples || len <= 0)
        return true;
    // A microphone that did not start counts as off: nothing would ever be mixed in.
    const std::int64_t firstNs = arrivedNs(len, m_sysRate);
    if (m_micOn && !m_micFailed) {
        if (!m_sysOn)
            return true;
        measure(m_sysMixMeter, samples, len, m_sysVolume, "UPDATE_SYS_VOICE");
        MixData::instance().push_data(samples, len, MD_SYS, true);
        call_back(firstNs + durationNs(len, m_sysRate));
        return true;
    }
    if (m_sysOn)
        measure(m_sysDirectMeter, samples, len, m_sysVolume, "UPDATE_SYS_VOICE");
    else
        std::memset(samples, 0, len);
    return deliver(samples, len, firstNs);
}

void MixAudio::call_back(std::int64_t sysEndNs) {
    MixData& mix = MixData::instance();
    const int capacity = int(sizeof m_delivery / sizeof m_delivery[0]);
    if (sysEndNs == 0)
        sysEndNs = monotonicNs();
    // Mixed samples follow the system sound's timeline: the newest mixed sample lies as far
    // before the end of the last system block as the system samples still waiting for the
    // microphone.
    const std::int64_t mixedEndNs = sysEndNs - durationNs(2 * mix.pendingOf(MD_SYS), m_sysRate);
    // Only this thread pops, so what is available now can be taken in delivery-sized pieces.
    for (int waiting = mix.available(); waiting > 0; waiting = mix.available()) {
        const int taken = mix.pop(m_delivery, std::min(waiting, capacity));
        if (taken <= 0)
            break;
        deliver(m_delivery, taken * 2, mixedEndNs - durationNs(2 * waiting, m_sysRate));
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
