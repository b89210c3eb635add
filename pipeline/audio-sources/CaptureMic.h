#pragma once

#include <QAudioFormat>
#include <QObject>

#include "ICaptureBase.h"

class QAudioSource;
class QIODevice;

// The microphone: reads the default input in pull mode, one block of at most 4096 bytes per
// readyRead(), and passes it to the installed hook.
// Thread contract: lives on the thread that created it, where its blocks arrive through the
// event loop; stop() may be called from any thread and queues the actual stop to that thread;
// everything else runs on the owner thread. Each block goes out with the capture time of its
// first sample (ICaptureBase::setDataTime).
class CaptureMic : public QObject, public ICaptureBase {
    Q_OBJECT
public:
    static const int kBlockBytes = 4096;

    CaptureMic();
    ~CaptureMic() override;

    void start(int* error) override;
    void stop() override;
    void pause() override;
    void resume() override;
    using ICaptureBase::capture_init;
    int capture_init(int frequency, int channels, int sampleSize);

    const QAudioFormat& format() const { return m_format; }

public slots:
    void readMore();
    void notified();
    void safe_stop();

private:
    // Duration of bytes of the current format.
    std::int64_t bytesToNs(qint64 bytes) const;

    QAudioSource* m_input;
    QIODevice* m_device;
    QAudioFormat m_format;
    char m_buffer[kBlockBytes];
};
