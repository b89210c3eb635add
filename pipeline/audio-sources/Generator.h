#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>

// An endless source of silence: a buffer of zero bytes read round and round.
// Thread contract: used by the thread that owns the audio output reading it.
class Generator : public QIODevice {
    Q_OBJECT
public:
    Generator(const QAudioFormat& format, qint64 durationUs, QObject* parent = nullptr);

    void start();
    void stop();

    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char* data, qint64 len) override;
    qint64 bytesAvailable() const override;

    qint64 bufferLength() const { return m_buffer.size(); }
    qint64 position() const { return m_pos; }

private:
    qint64 m_pos;
    QByteArray m_buffer;
};
