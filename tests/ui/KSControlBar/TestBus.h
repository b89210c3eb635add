#pragma once

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <functional>

#include "IBase.h"

// The message bus as the control bar sees it: records every message the bar sends, in order,
// as "<target> <message>[ <payload>]" (texts of "UPDATE_STATE"/"UPDATE_TIMER", the bool of
// "SWITCH_PREVIEW"), with the thread it was sent on. Answers are 1 unless a test sets one.
// A handler may act for a target (e.g. the bar's own "READY_DATA", the settings panel).
// Safe from any thread.
class TestBus : public IBase {
public:
    using Handler = std::function<int(const QString& target, const QString& msg, void* payload)>;

    void init() override {}
    int send_msg(const char* target, const char* msg, void* payload) override;

    void set_answer(const QString& targetAndMessage, int answer);
    void set_handler(Handler handler);

    QStringList sent() const;
    QList<QThread*> threads() const;
    // Sent messages whose text starts with `prefix`.
    QStringList sent_matching(const QString& prefix) const;
    void clear();

private:
    static QString describe(const QString& msg, void* payload);

    mutable QMutex m_mutex;
    QStringList m_sent;
    QList<QThread*> m_threads;
    QHash<QString, int> m_answers;
    Handler m_handler;
};
