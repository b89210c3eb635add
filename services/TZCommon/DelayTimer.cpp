#include "DelayTimer.h"

#include <QTimer>
#include <utility>

#include "DelayedMember.h"

namespace {
constexpr int kTickPeriodMs = 1000;
}

DelayTimer::DelayTimer(std::function<void(DelayTimer*)> onIdle)
    : m_onIdle(std::move(onIdle)), m_callTimer(new QTimer(this)), m_periodTimer(new QTimer(this)) {
    m_callTimer->setSingleShot(true);
    m_periodTimer->setInterval(kTickPeriodMs);
    connect(m_callTimer, &QTimer::timeout, this, &DelayTimer::fireCall);
    connect(m_periodTimer, &QTimer::timeout, this, &DelayTimer::interval);
}

void DelayTimer::begin(int ms, QPointer<QObject> receiver, const QByteArray& method, Tick tick,
                       void* data) {
    m_receiver = std::move(receiver);
    m_method = method;
    m_tick = tick;
    m_data = data;
    m_remaining = ms < 0 ? 0 : ms;
    m_callPending = true;
    m_handedBack = false;
    m_callTimer->start(m_remaining);
    // With nothing to count down no tick is due; the timer turns idle after the call alone.
    if (m_remaining > 0) {
        m_periodTimer->start();
    }
}

void DelayTimer::interval() {
    m_remaining -= kTickPeriodMs;
    const bool last = m_remaining <= 0;
    if (last) {
        // Both timers are due by now. Stopping first and making the call before the tick keeps
        // the last tick after the call, also when the call's slot runs a nested event loop.
        m_periodTimer->stop();
        makeCall();
    }
    if (m_tick != nullptr) {
        m_tick(m_data);
    }
    if (last) {
        finishIfDone();
    }
}

void DelayTimer::fireCall() {
    if (makeCall()) {
        finishIfDone();
    }
}

bool DelayTimer::makeCall() {
    if (!m_callPending) {
        return false;
    }
    m_callPending = false;
    m_callTimer->stop();
    DelayedMember::invoke(m_receiver.data(), m_method);
    return true;
}

void DelayTimer::finishIfDone() {
    // A slot running a nested event loop can bring the last tick in before the call returns;
    // the timer is still handed back only once per job.
    if (m_handedBack || m_callPending || m_periodTimer->isActive()) {
        return;
    }
    m_handedBack = true;
    m_receiver.clear();
    if (m_onIdle) {
        m_onIdle(this);
    }
}
