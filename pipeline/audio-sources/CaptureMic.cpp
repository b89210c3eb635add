#include "CaptureMic.h"

#include <QtDebug>

#include "SonbridgeLoader.h"

namespace {

const int kDefaultRate = 8000;

}  // namespace

CaptureMic::CaptureMic() : m_object(nullptr), m_rate(kDefaultRate) {
    m_object = SonbridgeLoader::createMicrophone(&m_createError);
}

CaptureMic::CaptureMic(ISonbridgeAudio* object) : m_object(object), m_rate(kDefaultRate) {}

CaptureMic::~CaptureMic() {
    // destroy() stops the library's thread first, so no hook runs on a freed object.
    if (m_object)
        m_object->destroy();
}

int CaptureMic::capture_init(int frequency, int, int) {
    if (frequency > 0)
        m_rate = frequency;
    if (m_object) {
        m_object->registerCallback(&CaptureMic::onBlock, this);
        m_object->registerLostCallback(&CaptureMic::onLost, this);
    }
    return 1;
}

void CaptureMic::start(int* error) {
    bool capturing = false;
    if (m_object) {
        m_object->start();
        capturing = m_object->isCapturing();
        if (capturing) {
            if (const SonbridgeWaveFormat* format = m_object->currentFormat())
                m_rate = int(format->nSamplesPerSec);
            qInfo("microphone: %s at %d Hz", m_object->sourceName(), int(m_rate));
        } else {
            qWarning("no microphone: %s", m_object->lastError());
        }
    } else {
        qWarning("no microphone: %s", m_createError.c_str());
    }
    if (error)
        *error = capturing ? 0 : 1;
}

void CaptureMic::stop() {
    if (m_object)
        m_object->stop();
}

void CaptureMic::pause() {
    stop();
}

void CaptureMic::resume() {
    start(nullptr);
}

int CaptureMic::onBlock(void* data, int len, void* context) {
    auto* self = static_cast<CaptureMic*>(context);
    if (const SonbridgeWaveFormat* format = self->m_object->currentFormat())
        self->m_rate = int(format->nSamplesPerSec);
    if (!self->m_dataCallback)
        return 0;
    // 0 until the server's first latency report: a source may hand over seconds at once as it
    // opens, and a guess would place them all at the same moment.
    setDataTime(self->m_object->blockCaptureNs());
    return self->m_dataCallback(data, len, self->m_callbackContext);
}

void CaptureMic::onLost(const char* cause, void*) {
    qWarning("microphone lost: %s; the recording goes on with silence in its place", cause);
}
