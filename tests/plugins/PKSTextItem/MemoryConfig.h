#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include "IConfig.h"

// A configuration store kept in memory, for checking what the watermark reads and writes.
// Test thread only.
class MemoryConfig : public IConfig {
public:
    QMap<QString, QVariant> values;

    void init() override {}
    void setFilePath(const char*) override {}
    void setTempPathFile(const char*) override {}
    bool contains(const char* key) override { return values.contains(QString::fromUtf8(key)); }
    void write(const char* key, QVariant value) override;
    QVariant read(const char* key) override;
};
