#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include "IConfig.h"

// A configuration store kept in memory: empty, it answers like a store with nothing in it; a test
// may plant any value (also ones no plug-in would write) and read what a plug-in wrote.
// Test thread only (plug-in threads may read while no test writes).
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
