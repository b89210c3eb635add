/*
 * Keeps the default audio output playing for as long as the object lives. The format asked for is
 * 44.1 kHz mono 16-bit, or the nearest one the device supports. The sink is first started from the
 * Generator, and then start() takes its push device. A 20 ms timer then writes Generator data into
 * that device in whole periods that fit the sink's free space.
 */
#include "SilenceVoice.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <QtDebug>
#include <algorithm>

#include "Generator.h"
#include "NearestFormat.h"

namespace {

const int kBufferBytes = 32768;
const int kIntervalMs = 20;
const qint64 kGeneratorUs = 1000000;

}  // namespace

SilenceVoice::SilenceVoice()
    : m_device(QMediaDevices::defaultAudioOutput()),
      m_output(nullptr),
      m_push(nullptr),
      m_buffer(kBufferBytes, '\0'),
      m_generator(nullptr) {
    // Order matters: start() uses the m_output that createAudioOutput() makes inside init_audio().
    init_audio();
    start();
}

SilenceVoice::~SilenceVoice() {
    // The timer is stopped first, so no slot writes into a sink that is being torn down.
    m_pullTimer.stop();
    if (m_output)
        m_output->stop();
    delete m_output;
    delete m_generator;
}

void SilenceVoice::init_audio() {
    connect(&m_pullTimer, &QTimer::timeout, this, &SilenceVoice::pullTimerExpired);
    m_format.setSampleRate(44100);
    m_format.setChannelCount(1);
    m_format.setSampleFormat(QAudioFormat::Int16);
    if (!m_device.isFormatSupported(m_format)) {
        qDebug() << "Default format not supported - trying to use nearest";
        m_format = NearestFormat::of(m_device, m_format);
    }
    m_generator = new Generator(m_format, kGeneratorUs);
    createAudioOutput();
}

void SilenceVoice::createAudioOutput() {
    if (m_output)
        m_output->stop();
    delete m_output;
    // The push device belonged to the old sink; pullTimerExpired writes nothing until start() sets
    // it again.
    m_push = nullptr;
    m_output = new QAudioSink(m_device, m_format);
    m_generator->start();
    m_output->start(m_generator);
}

void SilenceVoice::start() {
    m_push = m_output->start();
    m_pullTimer.start(kIntervalMs);
}

void SilenceVoice::pullTimerExpired() {
    if (!m_output || !m_push || m_output->state() == QAudio::StoppedState)
        return;
    // Qt 6 has no period size; write in pieces of one timer interval of audio.
    const int period = std::clamp(m_format.bytesForDuration(kIntervalMs * 1000), 2, kBufferBytes);
    // Only whole periods are written: with 4000 bytes free and 1764-byte periods, that is 2
    // chunks.
    const qsizetype chunks = m_output->bytesFree() / period;
    for (qsizetype i = 0; i < chunks; ++i) {
        const qint64 read = m_generator->read(m_buffer.data(), period);
        if (read > 0)
            m_push->write(m_buffer.constData(), read);
        // A short read means the generator has no more for now, so the rest waits for the next
        // tick.
        if (read != period)
            break;
    }
}
