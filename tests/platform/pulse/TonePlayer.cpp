/*
 * Writes one second of a stereo sine to a temporary file, repeated for the requested seconds, then
 * plays it into a sink with pacat, which is killed on destruction if still running.
 */
#include "TonePlayer.h"

#include <cmath>
#include <vector>

TonePlayer::TonePlayer(const QString& sink, int rate, double hz, double amplitude, int seconds)
    : m_started(false) {
    // If the file cannot be opened, started() stays false.
    if (!m_file.open())
        return;
    std::vector<int16_t> second(size_t(rate) * 2);
    for (int i = 0; i < rate; ++i) {
        // Both channels get the same sample; rate 48000 with amplitude 0.5 peaks at about 16384.
        const auto v = int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
        second[2 * i] = second[2 * i + 1] = v;
    }
    for (int s = 0; s < seconds; ++s)
        m_file.write(reinterpret_cast<const char*>(second.data()),
                     qint64(second.size() * sizeof(int16_t)));
    m_file.flush();
    m_pacat.start(
        QStringLiteral("pacat"),
        {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--device=") + sink,
         QStringLiteral("--format=s16le"), QStringLiteral("--channels=2"),
         QStringLiteral("--rate=") + QString::number(rate), m_file.fileName()});
    m_started = m_pacat.waitForStarted(10000);
}

TonePlayer::~TonePlayer() {
    if (m_pacat.state() != QProcess::NotRunning) {
        m_pacat.kill();
        m_pacat.waitForFinished(10000);
    }
}
