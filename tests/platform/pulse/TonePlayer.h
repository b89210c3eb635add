#pragma once

#include <QProcess>
#include <QTemporaryFile>

// Plays a stereo sine into a sink through pacat for the given seconds; stopped (by its PID,
// through QProcess) when destroyed.
class TonePlayer {
public:
    TonePlayer(const QString& sink, int rate, double hz, double amplitude = 0.5, int seconds = 60);
    ~TonePlayer();

    bool started() const { return m_started; }

private:
    QTemporaryFile m_file;
    QProcess m_pacat;
    bool m_started;
};
