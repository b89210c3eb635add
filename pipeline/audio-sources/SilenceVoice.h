#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QTimer>

class QAudioSink;
class QIODevice;
class Generator;

// Plays silence on the default output for as long as it lives, so the output device never
// idles (an idle device changes its timing and the system-sound capture with it).
// Thread contract: created and used on one thread with an event loop (its timer fires there).
class SilenceVoice : public QObject {
    Q_OBJECT
public:
    SilenceVoice();
    ~SilenceVoice() override;

    void init_audio();
    void createAudioOutput();
    void start();

public slots:
    void pullTimerExpired();

private:
    QTimer m_pullTimer;
    QAudioDevice m_device;
    QAudioSink* m_output;
    QIODevice* m_push;
    QAudioFormat m_format;
    QByteArray m_buffer;
    Generator* m_generator;
};
