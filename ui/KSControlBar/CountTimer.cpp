#include "CountTimer.h"

CountTimer::CountTimer(QObject* parent) : QObject(parent), count(0), countUp(true) {
    // Precise: a coarse timer may fire 5 % late, and a timed recording would run 0.4 s long
    // in 8 s.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CountTimer::time);
}

void CountTimer::start(int value, bool up) {
    count = value;
    countUp = up;
    m_timer.start(kIntervalMs);
}

void CountTimer::resume() {
    m_timer.start(kIntervalMs);
}

void CountTimer::stop() {
    m_timer.stop();
}

void CountTimer::time() {
    count += countUp ? 1 : -1;
    emit timeout(count);
}
