#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <atomic>
#include <vector>

// Records the delayed calls it receives and the ticks reported for it, in one shared sequence so
// that the order of calls and ticks shows. Called on the thread it lives on only; the counters
// are atomic so the test thread may read them while waiting.
class DelayReceiver : public QObject {
    Q_OBJECT

public:
    DelayReceiver() { clock.start(); }

    static void tick(void* data) {
        auto* self = static_cast<DelayReceiver*>(data);
        self->events.push_back('t');
        self->tickMs.push_back(self->clock.elapsed());
        ++self->ticks;
    }

    QElapsedTimer clock;
    std::vector<char> events;  // 'c' for a call, 't' for a tick, in order
    std::vector<qint64> tickMs;
    qint64 callMs = -1;
    QThread* callThread = nullptr;
    std::atomic<int> calls{0};
    std::atomic<int> ticks{0};

public slots:
    void poke() {
        events.push_back('c');
        callMs = clock.elapsed();
        callThread = QThread::currentThread();
        ++calls;
    }
};
