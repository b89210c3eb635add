#include "CSignalSemaphore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#ifndef SEM_VALUE_MAX
#define SEM_VALUE_MAX INT_MAX
#endif

namespace {

constexpr long kNanosPerSecond = 1000000000L;

}  // namespace

CSignalSemaphore::CSignalSemaphore(int count) {
    initialise(count);
}

CSignalSemaphore::~CSignalSemaphore() {
    sem_destroy(&m_sem);
}

void CSignalSemaphore::init(int count) {
    sem_destroy(&m_sem);
    initialise(count);
}

void CSignalSemaphore::clear() {
    init(0);
}

int CSignalSemaphore::value() {
    int count = 0;
    sem_getvalue(&m_sem, &count);
    return count;
}

void CSignalSemaphore::signal() {
    sem_post(&m_sem);
}

int CSignalSemaphore::tryWait() {
    return sem_trywait(&m_sem) == 0 ? 0 : -1;
}

void CSignalSemaphore::wait() {
    while (sem_wait(&m_sem) != 0 && errno == EINTR) {
    }
}

int CSignalSemaphore::waitTimeout(long ms) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += (ms % 1000) * 1000000L;
    // A negative remainder borrows from the seconds, a large one carries into them.
    if (deadline.tv_nsec >= kNanosPerSecond) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= kNanosPerSecond;
    } else if (deadline.tv_nsec < 0) {
        deadline.tv_sec -= 1;
        deadline.tv_nsec += kNanosPerSecond;
    }
    int result;
    // A signal handler interrupting the wait does not shorten it: the deadline is absolute.
    while ((result = sem_timedwait(&m_sem, &deadline)) != 0 && errno == EINTR) {
    }
    return result;
}

void CSignalSemaphore::initialise(int count) {
    // sem_init only refuses counts outside 0..SEM_VALUE_MAX, and retrying the same count could
    // never succeed, so the count is brought into range before the retried call.
    const unsigned int units = static_cast<unsigned int>(std::clamp(count, 0, int(SEM_VALUE_MAX)));
    while (sem_init(&m_sem, 0, units) != 0) {
    }
}
