#include "CountTimer.h"

CountTimer::CountTimer(QObject* parent) : QObject(parent), count(0), countUp(true) {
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
