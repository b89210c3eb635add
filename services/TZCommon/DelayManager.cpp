#include "DelayManager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "DelayedMember.h"

DelayManager::~DelayManager() {
    std::lock_guard<std::mutex> locker(m_mutex);
    // The timers belong to the main thread; deleteLater is the one call safe from here.
    for (const Slot& slot : m_slots) {
        slot.timer->deleteLater();
    }
}

void DelayManager::start(int ms, QObject* receiver, const char* member, DelayTimer::Tick tick,
                        void* data) {
    const QByteArray method = DelayedMember::methodName(member);
    // The guard is taken while the receiver is certainly alive, on the caller's thread.
    QPointer<QObject> guardedReceiver(receiver);
    DelayTimer* timer = reserve();
    QMetaObject::invokeMethod(
        timer,
        [timer, ms, guardedReceiver, method, tick, data]() {
            timer->begin(ms, guardedReceiver, method, tick, data);
        },
        Qt::AutoConnection);
}

int DelayManager::timerCount() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return static_cast<int>(m_slots.size());
}

DelayTimer* DelayManager::reserve() {
    std::lock_guard<std::mutex> locker(m_mutex);
    for (Slot& slot : m_slots) {
        if (!slot.busy) {
            slot.busy = true;
            return slot.timer;
        }
    }
    auto* timer = new DelayTimer([this](DelayTimer* idle) { release(idle); });
    // Timers need an event loop; the application's main thread runs one for the program's life.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        timer->moveToThread(app->thread());
    }
    m_slots.push_back(Slot{timer, true});
    return timer;
}

void DelayManager::release(DelayTimer* timer) {
    std::lock_guard<std::mutex> locker(m_mutex);
    for (Slot& slot : m_slots) {
        if (slot.timer == timer) {
            slot.busy = false;
            return;
        }
    }
}
