#pragma once

#include <pthread.h>

// A reader-writer lock over pthread_rwlock_t; each call reports whether the system call
// succeeded. Safe from any thread.
class ReadWriteLock {
public:
    ReadWriteLock();
    ~ReadWriteLock();

    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    bool init();
    bool destroy();
    bool readLock();
    bool writeLock();
    bool unlock();
    bool tryReadLock();
    bool tryWriteLock();

private:
    pthread_rwlock_t m_lock;
};
