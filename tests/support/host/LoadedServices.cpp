/*
 * Loads the real TZCommon once, at construction, and wraps it in a counting TestCommon. It then
 * hands every plug-in it serves the same bus, log, configuration and common services, all owned by
 * this object.
 */
#include "LoadedServices.h"

#include "ICommon.h"
#include "PluginFile.h"

LoadedServices::LoadedServices() {
    // When TZCommon does not load, or is not an ICommon, m_common stays null. servicesLoaded() is
    // then false, and serve() hands out null common services.
    if (auto* real = dynamic_cast<ICommon*>(load(QStringLiteral("tzbase/TZCommon.so"))))
        m_common = new TestCommon(real);
}

IBase* LoadedServices::load(const QString& relativePath) {
    return loadAppPlugin(relativePath, &m_error);
}

void LoadedServices::serve(IBase* plugin) {
    plugin->m_host = &m_bus;
    plugin->m_common = m_common;
    plugin->m_log = &m_log;
    plugin->m_config = &m_config;
}
