#include "CaptureMic.h"

#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QtDebug>

#include "NearestFormat.h"

namespace {

// Waiting for the queued stop must not stall a caller for long.
const int kStopEventsMs = 100;

QAudioFormat::SampleFormat sampleFormatFor(int sampleSize) {
    switch (sampleSize) {
        case 8:
            return QAudioFormat::UInt8;
        case 32:
            return QAudioFormat::Int32;
        default:
            return QAudioFormat::Int16;
    }
}

}  // namespace

CaptureMic::CaptureMic() : m_input(nullptr), m_device(nullptr), m_buffer{} {}

CaptureMic::~CaptureMic() {
    if (m_input)
        m_input->stop();  // closes the pull device before the input goes
    delete m_input;
}

int CaptureMic::capture_init(int frequency, int channels, int sampleSize) {
    // Qt 6 samples are always integer PCM in the machine's byte order (little-endian here).
    m_format.setSampleRate(frequency);
    m_format.setChannelCount(channels);
    m_format.setSampleFormat(sampleFormatFor(sampleSize));
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (!device.isFormatSupported(m_format)) {
        qDebug() << "Default format not supported - trying to use nearest";
        m_format = NearestFormat::of(device, m_format);
    }
    delete m_input;
    m_device = nullptr;
    m_input = new QAudioSource(device, m_format, this);
    return 1;
}

void CaptureMic::start(int* error) {
    if (!m_input)
        return;
    m_device = m_input->start();
    if (error)
        *error = m_device ? int(m_input->error()) : int(QAudio::OpenError);
    if (m_device)
        connect(m_device, &QIODevice::readyRead, this, &CaptureMic::readMore, Qt::UniqueConnection);
}

void CaptureMic::readMore() {
    // Everything ready is read now, in blocks of at most 4096 bytes: leaving the rest for a later
    // readyRead() lets the input fall behind whenever the signal comes less often than every
    // 128 ms, until its buffer overflows and sound is lost.
    while (m_input && m_device) {
        const qint64 available = m_input->bytesAvailable();
        const qint64 ready = std::min<qint64>(available, kBlockBytes);
        if (ready <= 0)
            return;
        // Everything still unread was captured by now; this block is its oldest part.
        const std::int64_t firstNs = monotonicNs() - bytesToNs(available);
        const qint64 read = m_device->read(m_buffer, ready);
        if (read <= 0)
            return;
        if (m_dataCallback) {
            setDataTime(firstNs);
            m_dataCallback(m_buffer, int(read), m_callbackContext);
        }
    }
}

std::int64_t CaptureMic::bytesToNs(qint64 bytes) const {
    const qint64 perSecond = qint64(m_format.bytesPerFrame()) * m_format.sampleRate();
    return perSecond > 0 ? std::int64_t(bytes * 1000000000 / perSecond) : 0;
}

void CaptureMic::notified() {}

void CaptureMic::stop() {
    QMetaObject::invokeMethod(this, "safe_stop", Qt::QueuedConnection);
    QCoreApplication::processEvents(QEventLoop::AllEvents, kStopEventsMs);
}

void CaptureMic::safe_stop() {
    if (m_input)
        m_input->stop();
    m_device = nullptr;
}

void CaptureMic::pause() {
    if (m_input)
        m_input->suspend();
}

void CaptureMic::resume() {
    if (m_input)
        m_input->resume();
}
