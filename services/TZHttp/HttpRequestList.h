#pragma once

#include <QList>
#include <QMutex>

class Http;
class QThread;

// The live request objects in creation order. Safe from any thread: every access locks m_mutex.
class HttpRequestList {
public:
    void add(Http* http);
    // True when `http` was in the list (and is now out of it).
    bool remove(Http* http);
    // Takes out the objects that may go now when a caller on `current` asks for a new request:
    // finished asynchronous requests whose finished slot has run, and the blocking requests of
    // `current` whose reply has been handed back (that thread has moved on to a new request).
    QList<Http*> take_reclaimable(QThread* current);
    QList<Http*> take_all();
    int size() const;
    // Objects whose reply has finished.
    int done_count() const;

private:
    mutable QMutex m_mutex;
    QList<Http*> m_requests;
};
