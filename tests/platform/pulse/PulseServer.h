#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private PulseAudio for one test (tests/support/servers/pulseaudio.sh): a null sink "rec" as the
// default sink and, as the default source "mic", either a sine source (it delivers in bursts) or
// the monitor of a second null sink "micsink" that carries whatever a test plays into it,
// steadily. Its environment is exported to
// this process so libpulse and Qt find it; the server is stopped by PID in the destructor,
// also when the test failed.
class PulseServer {
public:
    struct MicSink {};
    // micRate: the sine source's own rate (0: rate).
    PulseServer(int rate, int sineHz, int micRate = 0);
    PulseServer(int rate, MicSink);
    ~PulseServer();

    bool running() const { return m_running; }
    const QString& error() const { return m_error; }
    QString folder() const { return m_dir.path(); }

private:
    void start(const QStringList& options);
    QString script() const;

    QTemporaryDir m_dir;
    bool m_running;
    QString m_error;
};
