/*
 * Keeps the live Http objects in a QList behind one mutex. Every method holds the lock for its
 * whole body, so take_reclaimable's test and erase cannot interleave with add or remove from other
 * threads.
 */
#include "HttpRequestList.h"

#include <QMutexLocker>

#include "Http.h"

void HttpRequestList::add(Http* http) {
    QMutexLocker lock(&m_mutex);
    m_requests.append(http);
}

bool HttpRequestList::remove(Http* http) {
    QMutexLocker lock(&m_mutex);
    return m_requests.removeOne(http);
}

QList<Http*> HttpRequestList::take_reclaimable(QThread* current) {
    QMutexLocker lock(&m_mutex);
    QList<Http*> taken;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        Http* http = *it;
        // A blocking request is taken only on its own thread, once its reply was handed back. An
        // asynchronous one is taken only when it is both done and consumed, so its queued finished
        // slot has run or can no longer run.
        const bool reclaim = http->kind() == Http::Kind::Blocking
                                 ? http->thread() == current && http->is_handed_over()
                                 : http->is_done() && http->is_consumed();
        if (reclaim) {
            taken.append(http);
            it = m_requests.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

QList<Http*> HttpRequestList::take_all() {
    QMutexLocker lock(&m_mutex);
    QList<Http*> taken;
    taken.swap(m_requests);
    return taken;
}

int HttpRequestList::size() const {
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

int HttpRequestList::done_count() const {
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const Http* http : m_requests) {
        if (http->is_done())
            ++count;
    }
    return count;
}
