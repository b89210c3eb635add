#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A private PulseAudio for one test (tests/servers/pulseaudio.sh): a null sink "rec" as the
// default sink and a sine source "mic" as the default source. Its environment is exported to
// this process so libpulse and Qt find it; the server is stopped by PID in the destructor,
// also when the test failed.
class PulseServer {
public:
    PulseServer(int rate, int sineHz);
    ~PulseServer();

    bool running() const { return m_running; }
    const QString& error() const { return m_error; }
    QString folder() const { return m_dir.path(); }

private:
    QString script() const;

    QTemporaryDir m_dir;
    bool m_running;
    QString m_error;
};
