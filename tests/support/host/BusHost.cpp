/*
 * BusHost records every message sent through send_msg, keeping the target, the name, a text form
 * of the payload, a value and the sending thread. It then delivers the message to a plugin added
 * for the target, otherwise to a handler, otherwise to the router, otherwise returns a preset
 * answer. All shared state sits behind m_lock, and each callback is copied under the lock and
 * called after it is released, so callbacks may call back into BusHost. Query methods work on a
 * copy of the record taken through sent().
 */
#include "BusHost.h"

#include <QThread>

#include "PayloadText.h"

// Null target or message are recorded as empty strings, while the hook and the receiver still get
// the raw pointers.
int BusHost::send_msg(const char* target, const char* msg, void* payload) {
    const QString to = QString::fromUtf8(target ? target : "");
    const QString name = QString::fromUtf8(msg ? msg : "");
    Hook hook;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        hook = m_hook;
    }
    // The hook runs before the message is recorded, so while it runs the message is not yet in
    // sent().
    if (hook)
        hook(target, msg, payload);
    Sent sent{to, name, QString(), 0, QThread::currentThread()};
    // payloadText gives the recorded text and is handed the address of sent.value.
    sent.payload = payloadText(msg, payload, &sent.value);
    IBase* plugin = nullptr;
    Handler handler;
    Router router;
    int answer = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sent.append(sent);
        plugin = m_plugins.value(to);
        handler = m_handlers.value(to);
        router = m_router;
        // Answers are keyed "target message" joined by one space, so target "A" with message "b"
        // looks up "A b". Without a match, the default answer applies.
        answer = m_answers.value(to + QLatin1Char(' ') + name, m_defaultAnswer);
    }
    // Precedence runs plugin, then handler, then router. A negative router result declines the
    // message, which then falls through to the preset answer.
    if (plugin)
        return plugin->recv_msg(msg, payload);
    if (handler)
        return handler(msg, payload);
    if (router) {
        const int routed = router(to, name, payload);
        if (routed >= 0)
            return routed;
    }
    return answer;
}

void BusHost::add(const QString& busName, IBase* plugin) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_plugins.insert(busName, plugin);
}

void BusHost::addHandler(const QString& busName, Handler handler) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_handlers.insert(busName, std::move(handler));
}

void BusHost::setRouter(Router router) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_router = std::move(router);
}

void BusHost::setHook(Hook hook) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_hook = std::move(hook);
}

void BusHost::setAnswer(const QString& targetAndMessage, int answer) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.insert(targetAndMessage, answer);
}

void BusHost::setDefaultAnswer(int answer) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_defaultAnswer = answer;
}

// The list is returned as a copy, so callers iterate without holding the lock while other threads
// keep sending.
QList<BusHost::Sent> BusHost::sent() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sent;
}

QList<BusHost::Sent> BusHost::sent(const QString& message) const {
    QList<Sent> found;
    for (const Sent& s : sent())
        if (s.message == message)
            found.append(s);
    return found;
}

QList<BusHost::Sent> BusHost::sentTo(const QString& target, const QString& message) const {
    QList<Sent> found;
    for (const Sent& s : sent())
        if (s.target == target && s.message == message)
            found.append(s);
    return found;
}

QStringList BusHost::messages() const {
    QStringList lines;
    for (const Sent& s : sent())
        lines << s.target + QLatin1Char(' ') + s.message;
    return lines;
}

// The payload is appended only when it is non-empty, giving "T m" or "T m text".
QStringList BusHost::lines() const {
    QStringList lines;
    for (const Sent& s : sent()) {
        QString line = s.target + QLatin1Char(' ') + s.message;
        if (!s.payload.isEmpty())
            line += QLatin1Char(' ') + s.payload;
        lines << line;
    }
    return lines;
}

QStringList BusHost::linesStartingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& line : lines())
        if (line.startsWith(prefix))
            found << line;
    return found;
}

QList<QThread*> BusHost::threads() const {
    QList<QThread*> threads;
    for (const Sent& s : sent())
        threads << s.thread;
    return threads;
}

// Only the record is dropped. Plugins, handlers, router, hook and answers stay in place.
void BusHost::clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_sent.clear();
}
