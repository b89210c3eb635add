#pragma once

#include <mutex>
#include <vector>

#include "DelayTimer.h"

class QObject;

// Keeps the pool of DelayTimer objects behind the ticking delayCall: hands out an idle one, or
// a new one when all are busy; timers are kept until the process ends.
// Safe from any thread: the timers themselves live and run on the application's main thread.
class DelayManager {
public:
    DelayManager() = default;
    ~DelayManager();

    DelayManager(const DelayManager&) = delete;
    DelayManager& operator=(const DelayManager&) = delete;

    void start(int ms, QObject* receiver, const char* member, DelayTimer::Tick tick, void* data);

    // Number of timers made so far, busy or idle.
    int timerCount() const;

private:
    struct Slot {
        DelayTimer* timer;
        bool busy;
    };

    DelayTimer* reserve();
    void release(DelayTimer* timer);

    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots;  // guarded by m_mutex
};
