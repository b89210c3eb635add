#pragma once

#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>

// A private PulseAudio (tests/support/servers/pulseaudio.sh --mic-sink): the null sink "rec" is the
// default sink, so what is played into it is the system sound; the default source "mic" carries
// the monitor of a second null sink "micsink", so what is played into "micsink" is the
// microphone.
// Microphone::None starts it without any microphone (--no-mic): only the monitor of "rec",
// which Qt does not offer as an input, so a microphone cannot open while system sound plays.
// Its environment is exported to this process; the server is stopped by its PID when this
// object goes, also when a test failed.
// Test thread only.
class SoundServer {
public:
    enum class Microphone { Sink, None };

    explicit SoundServer(int rate, Microphone microphone = Microphone::Sink);
    ~SoundServer();

    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool running() const { return m_running; }
    const QString& error() const { return m_error; }

private:
    QString script() const;

    QTemporaryDir m_dir;
    bool m_running = false;
    QString m_error;
};

// One sound server for a whole test program, up before any plug-in looks for one: the audio
// plug-in stays connected to it from the first recording on, as it would to the desktop's.
// Register it at namespace scope with ::testing::AddGlobalTestEnvironment.
class SoundEnvironment : public ::testing::Environment {
public:
    explicit SoundEnvironment(int rate) : m_rate(rate) {}
    void SetUp() override { s_server = new SoundServer(m_rate); }
    void TearDown() override {
        delete s_server;  // stopped by its PID
        s_server = nullptr;
    }
    static SoundServer* server() { return s_server; }

private:
    static SoundServer* s_server;
    const int m_rate;
};
