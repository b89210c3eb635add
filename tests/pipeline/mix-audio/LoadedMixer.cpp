/*
 * Loads the mixer plug-in, fills in its host and services, and records what it delivers. record
 * arms the shared target and event loop under the mutex, starts the plug-in with onData as its
 * callback, and runs a local event loop. onData quits that loop once enough samples arrived, or a
 * 60 s timer does, then record stops the plug-in and returns a copy. onData may run on another
 * thread, so m_samples, m_wanted and m_loop are touched only under m_mutex.
 */
#include "LoadedMixer.h"

#include <QMutexLocker>
#include <QTimer>
#include <QVariant>

#include "ICommon.h"
#include "IConfig.h"
#include "PluginFile.h"
#include "TestServices.h"

namespace {

// A bound against a broken pipeline; the tests never depend on it passing quickly.
const int kRecordBoundMs = 60000;

}  // namespace

LoadedMixer::LoadedMixer() : m_mixer(nullptr), m_wanted(0), m_loop(nullptr) {
    m_mixer = dynamic_cast<ICaptureBase*>(loadAppPlugin(QStringLiteral("kestrova/KSMixAudio.so")));
    if (!m_mixer)
        return;
    // Set before init(), which reads the configured rate and publishes it through the common
    // services.
    m_mixer->m_host = &m_host;
    m_mixer->m_common = TestServices::common();
    m_mixer->m_config = TestServices::fixtureConfig();
    m_mixer->init();
}

void LoadedMixer::publishVoice(bool mic, bool sys, int micValue, int sysValue) {
    ICommon* common = TestServices::common();
    common->setGlobalVar("VoiceControl/isMic", mic);
    common->setGlobalVar("VoiceControl/isSys", sys);
    common->setGlobalVar("VoiceControl/micValue", micValue);
    common->setGlobalVar("VoiceControl/sysValue", sysValue);
}

bool LoadedMixer::onData(void* data, int len, void* self) {
    auto* me = static_cast<LoadedMixer*>(self);
    const auto* samples = static_cast<const int16_t*>(data);
    QMutexLocker lock(&me->m_mutex);
    // len is in bytes; len / 2 int16 samples are appended.
    me->m_samples.insert(me->m_samples.end(), samples, samples + len / 2);
    if (me->m_samples.size() >= me->m_wanted && me->m_loop)
        QMetaObject::invokeMethod(me->m_loop, "quit", Qt::QueuedConnection);
    return true;
}

std::vector<int16_t> LoadedMixer::record(size_t samples) {
    QEventLoop loop;
    {
        QMutexLocker lock(&m_mutex);
        m_samples.clear();
        // Set before start so a callback arriving at once already sees the target and the loop.
        m_wanted = samples;
        m_loop = &loop;
    }
    m_mixer->capture_init();
    m_mixer->m_dataCallback = &LoadedMixer::onData;
    m_mixer->m_callbackContext = this;
    m_mixer->start(nullptr);
    // With zero samples the loop is never run: the plug-in is started and stopped at once.
    if (samples > 0) {
        QTimer::singleShot(kRecordBoundMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_mixer->stop();
    QMutexLocker lock(&m_mutex);
    // Cleared before the local loop goes out of scope, so a later callback only appends.
    m_loop = nullptr;
    return m_samples;
}
