/*
 * Wraps a pthread_rwlock_t so each method returns true exactly when the matching pthread call
 * returns 0. The constructor and destructor call init() and destroy() and ignore their results.
 */
#include "ReadWriteLock.h"

ReadWriteLock::ReadWriteLock() {
    init();
}

ReadWriteLock::~ReadWriteLock() {
    destroy();
}

bool ReadWriteLock::init() {
    return pthread_rwlock_init(&m_lock, nullptr) == 0;
}

bool ReadWriteLock::destroy() {
    return pthread_rwlock_destroy(&m_lock) == 0;
}

bool ReadWriteLock::readLock() {
    return pthread_rwlock_rdlock(&m_lock) == 0;
}

bool ReadWriteLock::writeLock() {
    return pthread_rwlock_wrlock(&m_lock) == 0;
}

bool ReadWriteLock::unlock() {
    return pthread_rwlock_unlock(&m_lock) == 0;
}

// Returns false at once, instead of waiting, when the lock cannot be taken.
bool ReadWriteLock::tryReadLock() {
    return pthread_rwlock_tryrdlock(&m_lock) == 0;
}

bool ReadWriteLock::tryWriteLock() {
    return pthread_rwlock_trywrlock(&m_lock) == 0;
}
