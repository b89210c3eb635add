#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

// A private PulseAudio (tests/support/servers/pulseaudio.sh, microphone fed by the sink "micsink") with
// a steady tone playing into the default sink "rec" and another into the microphone, so a
// recording's sound track carries real sound. Stopped by its PID when the object goes.
// Used from the test thread only.
class SoundServer {
public:
    // rate: the sample rate of both sinks and the microphone (a sound server may run at any).
    explicit SoundServer(int rate = 48000);
    ~SoundServer();

    bool running() const { return m_environment.contains("PULSE_SERVER"); }
    // What a client needs to reach this server (PULSE_SERVER and friends).
    QProcessEnvironment environment() const { return m_environment; }

private:
    bool pactl(const QStringList& arguments) const;

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};
