#pragma once

#include <QVariant>

#include "IBase.h"

// The persistent key-value store. A key "Group/name" maps to entry "name" of INI section
// "Group"; a key without "/" goes to the general section. A null QVariant means "not set".
class IConfig : public IBase {
public:
    ~IConfig() override;

    virtual void setFilePath(const char* path) = 0;
    virtual void setTempPathFile(const char* name) = 0;
    virtual bool contains(const char* key) = 0;
    virtual void write(const char* key, QVariant value) = 0;
    virtual QVariant read(const char* key) = 0;
};
