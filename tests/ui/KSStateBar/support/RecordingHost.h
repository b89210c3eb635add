#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <functional>

#include "IBase.h"

// Stands in for the host's router in the widget plug-ins' tests: records every message with its
// payload read as the type the message carries, and lets a test answer or rewrite payloads.
// Safe from any thread.
class RecordingHost : public IBase {
public:
    struct Sent {
        QString target;
        QString message;
        QString payload;  // "null", "true"/"false", a number or the text
    };
    // Called with each message before it is recorded; may rewrite the payload.
    using Hook = std::function<void(const char* target, const char* msg, void* payload)>;

    void init() override {}
    int send_msg(const char* target, const char* msg, void* payload) override;

    void setHook(Hook hook);
    QList<Sent> sent();
    // "target message payload" lines, for comparing whole sequences.
    QStringList lines();
    void clear();

private:
    QMutex m_mutex;
    QList<Sent> m_sent;
    Hook m_hook;
};

class ICommon;
class IConfig;

// Process-wide fixture services: an in-memory configuration store and common services with a
// global-variable registry (a test may set "FAKE_SCREEN_RECT" to choose the screen size).
class FixtureServices {
public:
    static ICommon* common();
    static IConfig* config();
};
