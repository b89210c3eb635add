#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include "IConfig.h"

class ICommon;

// The bus as the panel sees it: records every message it sends, with the double of
// "AUDIO_DELAY" copied while the payload is alive. Test thread only.
class RecordingHost : public IBase {
public:
    struct Sent {
        QByteArray target;
        QByteArray msg;
        double value = 0.0;
        bool flag = false;
    };
    QList<Sent> sent;

    void init() override {}
    int send_msg(const char* target, const char* msg, void* payload) override;
    QList<Sent> to(const char* target, const char* msg) const;
};

// An in-memory store that keeps values as they were written, so a test can plant anything,
// also values no panel would write. Test thread only.
class MapConfig : public IConfig {
public:
    QMap<QByteArray, QVariant> values;

    void init() override {}
    void setFilePath(const char*) override {}
    void setTempPathFile(const char*) override {}
    bool contains(const char* key) override { return values.contains(key); }
    void write(const char* key, QVariant value) override { values.insert(key, value); }
    QVariant read(const char* key) override { return values.value(key); }
};

// The real configuration store TZConfig.so and the fixture common services FakeCommon.so,
// loaded the way the host loads plug-ins; null when they were not built.
IConfig* loadRealConfig();
ICommon* loadFixtureCommon();
