#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

// Runs the GUI thread's events until the condition holds; false when it still fails after the
// (generous) limit. Qt Test's QTRY_ macros report to Qt Test, which gtest never hears of.
inline bool waitUntil(const std::function<bool()>& condition, int limitMs = 30000) {
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
