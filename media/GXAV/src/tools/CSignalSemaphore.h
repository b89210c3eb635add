#pragma once

#include <semaphore.h>

// A counting semaphore with POSIX semantics.
// Safe from any thread, except init() and clear(), which must not run while a thread waits.
class CSignalSemaphore {
public:
    explicit CSignalSemaphore(int count);
    virtual ~CSignalSemaphore();

    CSignalSemaphore(const CSignalSemaphore&) = delete;
    CSignalSemaphore& operator=(const CSignalSemaphore&) = delete;

    // Re-initialises the semaphore with count units.
    virtual void init(int count);
    // Re-initialises the semaphore with no units.
    void clear();
    // A snapshot of the count; a hint only.
    int value();
    void signal();
    // 0 when a unit was taken, -1 when none was available.
    int tryWait();
    // Blocks until a unit is taken.
    void wait();
    // Blocks at most ms milliseconds (real-time clock); 0 when a unit was taken, -1 with errno
    // ETIMEDOUT when the time ran out.
    int waitTimeout(long ms);

private:
    void initialise(int count);

    sem_t m_sem;
};
