#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include "IBase.h"

class ICommon;
class IConfig;

// Stands in for the host's router: records every message a plug-in sends, with its payload read
// as the type the message carries. Safe from any thread (the mixer sends from source threads).
class TestHost : public IBase {
public:
    struct Sent {
        QString target;
        QString message;
        double value;  // the double or int behind the payload; 0 for none
    };

    void init() override {}
    int send_msg(const char* target, const char* msg, void* payload) override;

    QList<Sent> sent(const QString& message);
    void clear();

private:
    QMutex m_mutex;
    QList<Sent> m_sent;
};

// The services the mixer uses: the real TZCommon when it is built, else the fixture stand-in,
// and the fixture configuration store. Both are process-wide plug-in objects.
class TestServices {
public:
    static ICommon* common();
    static IConfig* config();
};
