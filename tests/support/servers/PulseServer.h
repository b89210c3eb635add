#pragma once

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private PulseAudio for tests (tests/support/servers/pulseaudio.sh): a null sink "rec" as the
// default sink, so what is played into it is the system sound, and as the default source "mic"
// one of:
//   Microphone::Sink  the monitor of a second null sink "micsink": whatever a test plays into
//                     "micsink" arrives as a steady stream;
//   Microphone::Sine  a sine source (it delivers in bursts, as some sound cards do);
//   Microphone::None  no microphone at all (only the monitor of "rec", which Qt does not offer
//                     as an input, so a microphone cannot open).
// With tones, a steady 440 Hz tone plays into "rec" and 660 Hz into "micsink" for as long as the
// server runs, so a recording's sound track carries real sound.
// The server is stopped by its PID when the object goes, also when a test failed.
// Test thread only.
class PulseServer {
public:
    enum class Microphone { Sink, Sine, None };
    struct Options {
        int rate = 48000;  // of both sinks and the microphone (a sound server may run at any)
        Microphone microphone = Microphone::Sink;
        int sineHz = 440;  // Microphone::Sine only
        bool tones = false;
        int micRate = 0;   // Microphone::Sine only: the sine source's own rate (0: rate)
    };

    explicit PulseServer(const Options& options);
    PulseServer() : PulseServer(Options{}) {}
    // Options for a sine-source microphone (bursts) of hz at rate.
    static Options sine(int rate, int hz, int micRate = 0) {
        return Options{rate, Microphone::Sine, hz, false, micRate};
    }
    ~PulseServer();

    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool running() const { return m_environment.contains(QStringLiteral("PULSE_SERVER")); }
    // Why it did not start (the script's error output).
    const QString& error() const { return m_error; }
    QString folder() const { return m_dir.path(); }
    // What a client needs to reach this server (PULSE_SERVER and friends).
    const QProcessEnvironment& environment() const { return m_environment; }
    // Points this process (libpulse, Qt Multimedia) at the server.
    void exportEnvironment() const;
    // Runs pactl against this server; true when it succeeded.
    bool pactl(const QStringList& arguments) const;

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QString m_error;
};

// One sound server for a whole test program, up before any plug-in looks for one, and exported
// to the process: an audio plug-in stays connected to it from the first recording on, as it would
// to the desktop's. Register it with ::testing::AddGlobalTestEnvironment.
class PulseEnvironment : public ::testing::Environment {
public:
    explicit PulseEnvironment(int rate) : m_rate(rate) {}
    void SetUp() override;
    void TearDown() override;
    static PulseServer* server() { return s_server; }

private:
    static PulseServer* s_server;
    const int m_rate;
};
