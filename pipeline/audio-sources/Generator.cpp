/*
 * A read-only device that serves a zero-filled buffer, sized from the audio format, in an endless
 * loop. start opens it; stop rewinds and closes it.
 */
#include "Generator.h"

#include <algorithm>
#include <cstring>

Generator::Generator(const QAudioFormat& format, qint64 durationUs, QObject* parent)
    : QIODevice(parent), m_pos(0) {
    const qint64 bytesPerSecond =
        qint64(format.sampleRate()) * format.channelCount() * format.bytesPerSample();
    // Bytes per second is rate × channels × bytes per sample; a negative product gives an empty
    // buffer.
    m_buffer.fill('\0', std::max<qint64>(0, bytesPerSecond * durationUs / 100000));
}

void Generator::start() {
    open(QIODevice::ReadOnly);
}

void Generator::stop() {
    m_pos = 0;
    close();
}

qint64 Generator::readData(char* data, qint64 maxlen) {
    if (maxlen <= 0)
        return 0;
    const qint64 length = m_buffer.size();
    if (length == 0) {
        std::memset(data, 0, size_t(maxlen));  // an empty format still reads as silence
        return maxlen;
    }
    qint64 total = 0;
    while (total < maxlen) {
        const qint64 chunk = std::min(length - m_pos, maxlen - total);
        std::memcpy(data + total, m_buffer.constData() + m_pos, size_t(chunk));
        // A 100-byte buffer at position 90, read for 30 bytes, copies 10, wraps to 0, copies 20
        // and ends at 20; the full maxlen is always returned.
        m_pos = (m_pos + chunk) % length;
        total += chunk;
    }
    return total;
}

qint64 Generator::writeData(const char*, qint64) {
    return 0;
}

qint64 Generator::bytesAvailable() const {
    return m_buffer.size() + QIODevice::bytesAvailable();
}
