/*
 * Records every message sent to the bus as text, together with the thread that sent it. An
 * optional handler may answer a message; otherwise a per-message answer is used, which defaults to
 * 1. One mutex guards the log, the answers and the handler. Readers receive copies, and clear()
 * empties the log and the thread list but keeps the answers and the handler.
 */
#include "TestBus.h"

#include <QMutexLocker>

// A handler result of 0 or more replaces the stored answer; a negative result falls back to it.
// For example, if the handler returns -1 for "KSEncode INIT" after set_answer(..., 0), the call
// returns 0.
int TestBus::send_msg(const char* target, const char* msg, void* payload) {
    const QString to = QString::fromUtf8(target);
    const QString name = QString::fromUtf8(msg);
    QString entry = to + QLatin1Char(' ') + name;
    const QString detail = describe(name, payload);
    if (!detail.isEmpty())
        entry += QLatin1Char(' ') + detail;
    Handler handler;
    int answer = 1;
    {
        QMutexLocker lock(&m_mutex);
        m_sent << entry;
        m_threads << QThread::currentThread();
        // Answers are looked up by "target message" without the payload detail, so one answer
        // covers every payload.
        answer = m_answers.value(to + QLatin1Char(' ') + name, 1);
        handler = m_handler;
    }
    // Outside the lock: a handler may send messages itself.
    if (handler) {
        const int handled = handler(to, name, payload);
        if (handled >= 0)
            return handled;
    }
    return answer;
}

void TestBus::set_answer(const QString& targetAndMessage, int answer) {
    QMutexLocker lock(&m_mutex);
    m_answers.insert(targetAndMessage, answer);
}

void TestBus::set_handler(Handler handler) {
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

QStringList TestBus::sent() const {
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

QList<QThread*> TestBus::threads() const {
    QMutexLocker lock(&m_mutex);
    return m_threads;
}

// Scans a copy returned by sent(), so the lock is released before filtering starts.
QStringList TestBus::sent_matching(const QString& prefix) const {
    QStringList found;
    for (const QString& entry : sent())
        if (entry.startsWith(prefix))
            found << entry;
    return found;
}

// Answers and the handler survive this call, so a test can clear the log between steps without
// setting them up again.
void TestBus::clear() {
    QMutexLocker lock(&m_mutex);
    m_sent.clear();
    m_threads.clear();
}

// The payload is read according to the message name only. A null payload adds nothing.
// UPDATE_STATE and UPDATE_TIMER payloads are read as UTF-8 C strings, SWITCH_PREVIEW as a bool,
// and anything else is shown only as "ptr".
QString TestBus::describe(const QString& msg, void* payload) {
    if (!payload)
        return QString();
    if (msg == QLatin1String("UPDATE_STATE") || msg == QLatin1String("UPDATE_TIMER"))
        return QString::fromUtf8(static_cast<const char*>(payload));
    if (msg == QLatin1String("SWITCH_PREVIEW"))
        return *static_cast<bool*>(payload) ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("ptr");
}
