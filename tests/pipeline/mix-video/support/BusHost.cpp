/*
 * Each message is recorded as "<target> <message>" (a null target or message is recorded as empty
 * text) under the lock, which is released before dispatch, so a plug-in may send from inside
 * recv_msg.
 */
#include "BusHost.h"

int BusHost::send_msg(const char* target, const char* msg, void* payload) {
    const QString name = QString::fromUtf8(target ? target : "");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.append(name + QLatin1Char(' ') + QString::fromUtf8(msg ? msg : ""));
    }
    // A plug-in registered under a name wins over a handler of the same name; a name with neither
    // answers 0.
    if (IBase* plugin = m_plugins.value(name))
        return plugin->recv_msg(msg, payload);
    const Handler handler = m_handlers.value(name);
    return handler ? handler(msg, payload) : 0;
}

void BusHost::add(const QString& busName, IBase* plugin) {
    m_plugins.insert(busName, plugin);
}

void BusHost::addHandler(const QString& busName, Handler handler) {
    m_handlers.insert(busName, std::move(handler));
}

QStringList BusHost::messages() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

void BusHost::clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.clear();
}
