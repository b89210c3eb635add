#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

#include "IBase.h"

class QThread;

// The host's message bus as the plug-ins under test see it. It records every message with its
// payload read as the type that message carries (see PayloadText.h), and the thread it was sent
// on; then it routes it: to a plug-in registered under the target's bus name, else to a handler
// standing in for that target, else to the router (a stand-in for any target), else it answers
// what setAnswer() or setDefaultAnswer() (0 unless set) say.
// Registration on the test thread before the plug-ins run; send_msg and the record are safe
// from any thread (handlers, router and hook run outside the lock and may send themselves).
class BusHost : public IBase {
public:
    struct Sent {
        QString target;
        QString message;
        QString payload;   // "" for none, "true"/"false", a number, the text, or "pointer"
        double value = 0;  // the number behind a bool, int or double payload
        QThread* thread = nullptr;
    };
    using Handler = std::function<int(const char* msg, void* payload)>;
    // Answers for any target; a negative answer means "not mine" and the bus goes on.
    using Router = std::function<int(const QString& target, const QString& msg, void* payload)>;
    // Sees each message before it is recorded; may rewrite the payload.
    using Hook = std::function<void(const char* target, const char* msg, void* payload)>;

    void init() override {}
    int send_msg(const char* target, const char* msg, void* payload) override;

    void add(const QString& busName, IBase* plugin);
    void addHandler(const QString& busName, Handler handler);
    void setRouter(Router router);
    void setHook(Hook hook);
    void setAnswer(const QString& targetAndMessage, int answer);
    void setDefaultAnswer(int answer);
    // What get_http_manager() hands out, as the host's main object does.
    void setHttpManager(IHttpManager* http) { m_http = http; }
    IHttpManager* get_http_manager() override { return m_http; }

    QList<Sent> sent() const;
    // The messages named `message`, whatever their target.
    QList<Sent> sent(const QString& message) const;
    QList<Sent> sentTo(const QString& target, const QString& message) const;
    // "<target> <message>", in the order sent.
    QStringList messages() const;
    // "<target> <message>[ <payload>]", in the order sent (no payload part when there was none).
    QStringList lines() const;
    QStringList linesStartingWith(const QString& prefix) const;
    QList<QThread*> threads() const;
    int count(const QString& entry) const { return messages().count(entry); }
    void clear();

private:
    mutable std::mutex m_lock;
    QList<Sent> m_sent;  // guarded by m_lock, as are the members below
    QMap<QString, IBase*> m_plugins;
    QMap<QString, Handler> m_handlers;
    QHash<QString, int> m_answers;
    Router m_router;
    Hook m_hook;
    int m_defaultAnswer = 0;
    IHttpManager* m_http = nullptr;  // set before the plug-ins run
};
