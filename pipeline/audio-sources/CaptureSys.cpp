#include "CaptureSys.h"

#include <QtDebug>
#include <string>

#include "SonbridgeLoader.h"

CaptureSys::CaptureSys() : m_object(nullptr), m_expectedRate(48000) {
    std::string error;
    m_object = SonbridgeLoader::create(&error);
    if (!m_object)
        qWarning("no system sound: %s", error.c_str());
}

CaptureSys::CaptureSys(ISonbridgeAudio* object) : m_object(object), m_expectedRate(48000) {}

CaptureSys::~CaptureSys() {
    // destroy() stops the library's thread first, so no cb runs on a freed object.
    if (m_object)
        m_object->destroy();
}

int CaptureSys::capture_init(int frequency, int, int) {
    if (!m_object)
        return 0;
    m_expectedRate = frequency;
    m_object->registerCallback(&CaptureSys::cb, this);
    return 1;
}

void CaptureSys::start(int* error) {
    // The mixer must know whether blocks will come: without them it paces the recording itself.
    bool capturing = false;
    if (m_object) {
        m_object->start();
        capturing = m_object->isCapturing();
        if (!capturing)
            qWarning("no system sound: %s", m_object->lastError());
    }
    if (error)
        *error = capturing ? 0 : 1;
}

void CaptureSys::stop() {
    if (m_object)
        m_object->stop();
}

void CaptureSys::pause() {
    stop();
}

void CaptureSys::resume() {
    start(nullptr);
}

void CaptureSys::setFreq(int rate) {
    if (m_seenRate != rate) {
        m_seenRate = rate;
        if (m_rateListener)
            m_rateListener(rate);
    }
}

int CaptureSys::cb(void* data, int len, void* context) {
    auto* self = static_cast<CaptureSys*>(context);
    const int expected = self->m_expectedRate;
    int rate = expected;
    if (const SonbridgeWaveFormat* format = self->m_object->currentFormat())
        rate = static_cast<int>(format->nSamplesPerSec);
    if (!self->m_dataCallback)
        return 0;
    std::int64_t firstNs = self->m_object->blockCaptureNs();
    if (firstNs == 0) {
        // The block was completed just now: its first sample is one block old.
        const std::int64_t perSecond = std::int64_t(rate) * 4;
        firstNs = monotonicNs() - (perSecond > 0 ? len * std::int64_t(1000000000) / perSecond : 0);
    }
    if (rate > 0 && rate != expected) {
        // The encoder was opened at the expected rate: the sound is brought to it.
        self->setFreq(rate);
        int outLen = 0;
        const int16_t* converted =
            self->m_resampler.process(static_cast<const int16_t*>(data), len, rate, expected,
                                      &outLen);
        if (converted == nullptr || outLen <= 0)
            return 1;  // the converter holds the first samples back
        setDataTime(firstNs);
        return self->m_dataCallback(const_cast<int16_t*>(converted), outLen,
                                    self->m_callbackContext);
    }
    setDataTime(firstNs);
    return self->m_dataCallback(data, len, self->m_callbackContext);
}
