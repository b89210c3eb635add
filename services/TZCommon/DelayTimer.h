#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;

// One delayed call with a once-a-second tick. Called on the thread that owns it (the
// application's main thread) only; DelayManager hands it out and takes it back.
class DelayTimer : public QObject {
    Q_OBJECT

public:
    using Tick = void (*)(void*);

    // onIdle runs (on the owning thread) when the tick timer has stopped.
    explicit DelayTimer(std::function<void(DelayTimer*)> onIdle);

    // Calls method on receiver after ms milliseconds and tick(data) every 1000 ms until ms is
    // used up: ceil(ms / 1000) ticks, the last one at or after the call.
    void begin(int ms, QPointer<QObject> receiver, const QByteArray& method, Tick tick, void* data);

private slots:
    void interval();
    void fireCall();

private:
    // Calls the member unless that was done already; true when this call made it.
    bool makeCall();
    // Hands the timer back once the call is made and the ticks are over.
    void finishIfDone();

    std::function<void(DelayTimer*)> m_onIdle;
    QTimer* m_callTimer;
    QTimer* m_periodTimer;
    QPointer<QObject> m_receiver;
    QByteArray m_method;
    Tick m_tick = nullptr;
    void* m_data = nullptr;
    int m_remaining = 0;
    bool m_callPending = false;
    bool m_handedBack = true;
};
