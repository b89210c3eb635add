/*
 * Each accessor keeps its plug-in in a function-local static. The library loads on the first call,
 * and later calls return the same pointer; a null from a failed load is returned again without
 * retrying.
 */
#include "TestServices.h"

#include "ICommon.h"
#include "IConfig.h"
#include "PluginFile.h"

ICommon* TestServices::fixtureCommon() {
    static ICommon* common =
        dynamic_cast<ICommon*>(loadFixturePlugin(QStringLiteral("FakeCommon.so")));
    return common;
}

IConfig* TestServices::fixtureConfig() {
    static IConfig* config =
        dynamic_cast<IConfig*>(loadFixturePlugin(QStringLiteral("FakeConfig.so")));
    return config;
}

ICommon* TestServices::common() {
    // A TZCommon file that exists but fails to load also falls back to FakeCommon.
    static ICommon* common = dynamic_cast<ICommon*>(loadAppOrFixturePlugin(
        QStringLiteral("tzbase/TZCommon.so"), QStringLiteral("FakeCommon.so")));
    return common;
}

bool TestServices::serveWithFixtures(IBase* plugin, IBase* host) {
    plugin->m_host = host;
    plugin->m_common = fixtureCommon();
    plugin->m_config = fixtureConfig();
    // The fields are set even when a fixture is missing; the result only reports whether both were
    // found.
    return plugin->m_common && plugin->m_config;
}

IConfig* TestServices::realConfig() {
    static IConfig* config =
        dynamic_cast<IConfig*>(loadAppPlugin(QStringLiteral("tzbase/TZConfig.so")));
    return config;
}
