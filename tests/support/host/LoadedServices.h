#pragma once

#include <QString>

#include "BusHost.h"
#include "MemoryConfig.h"
#include "TestCommon.h"
#include "TestLog.h"

class IBase;

// What the host gives every plug-in it loads from the runnable tree: one bus, the common
// services (the real TZCommon, counted so every video node can be followed home), a log and an
// empty configuration. Plug-ins keep these pointers for good, so the common services are never
// deleted, and an object of this class lives as long as the plug-ins it served.
// Test thread only, except what the plug-ins' threads call (the bus, the services, the log).
class LoadedServices {
public:
    LoadedServices();

    // A plug-in of the runnable tree ("kestrova/KSEncode.so"), or null with error() told why.
    IBase* load(const QString& relativePath);
    // Gives the plug-in the bus and the services, as the host does before init().
    void serve(IBase* plugin);

    bool servicesLoaded() const { return m_common != nullptr; }
    const QString& error() const { return m_error; }
    void addError(const QString& error) { m_error += error; }

    TestCommon& common() { return *m_common; }
    BusHost& bus() { return m_bus; }
    TestLog& log() { return m_log; }
    MemoryConfig& config() { return m_config; }

private:
    QString m_error;
    BusHost m_bus;
    TestLog m_log;
    MemoryConfig m_config;
    TestCommon* m_common = nullptr;  // the plug-ins keep it for good: never deleted
};
