#pragma once

#include <QMap>
#include <QStringList>
#include <functional>
#include <mutex>

#include "IBase.h"

// The host's message bus for the video tests: routes send_msg to the plug-ins registered by bus
// name, answers for stand-ins given as handlers, and records every message as
// "<target> <message>" in the order sent.
// Registration on the test thread before the plug-ins run; send_msg and the record are safe
// from any thread.
class BusHost : public IBase {
public:
    using Handler = std::function<int(const char* msg, void* payload)>;

    void init() override {}
    int send_msg(const char* target, const char* msg, void* payload) override;

    void add(const QString& busName, IBase* plugin);
    void addHandler(const QString& busName, Handler handler);

    QStringList messages() const;
    int count(const QString& entry) const { return messages().count(entry); }
    void clear();

private:
    mutable std::mutex m_lock;
    QStringList m_messages;  // guarded by m_lock
    QMap<QString, IBase*> m_plugins;
    QMap<QString, Handler> m_handlers;
};
