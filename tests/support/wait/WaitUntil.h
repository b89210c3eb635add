#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

// The bounded wait of every test: runs the calling thread's Qt events until the condition holds,
// checking it every intervalMs; false when it still fails after limitMs (a generous bound, only
// there so a broken build fails instead of hanging). Qt Test's QTRY_ macros report to Qt Test,
// which gtest never hears of. A condition that asks other processes wants a longer interval.
inline bool waitUntil(const std::function<bool()>& condition, int limitMs = 30000,
                      int intervalMs = 5) {
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(static_cast<unsigned long>(intervalMs));
    }
    return true;
}
