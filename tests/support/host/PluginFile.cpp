/*
 * Opens plug-in libraries with dlopen and calls their exported get_plugin_object factory. The app
 * and fixture loaders only build the path to the file.
 */
#include "PluginFile.h"

#include <dlfcn.h>

#include <QFileInfo>

#include "IBase.h"

IBase* loadPluginFile(const QString& path, QString* error) {
    // RTLD_NOW resolves every symbol at open. A library with unresolved symbols therefore fails
    // here, with dlerror's text, rather than later inside a call.
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error += QString::fromUtf8(dlerror()) + QLatin1Char('\n');
        return nullptr;
    }
    auto factory = reinterpret_cast<GetPluginObjectFn>(dlsym(handle, "get_plugin_object"));
    if (!factory) {
        if (error)
            *error += path + QStringLiteral(": no get_plugin_object\n");
        return nullptr;
    }
    return factory();
}

IBase* loadAppPlugin(const QString& relativePath, QString* error) {
    // With KESTROVA_APP_DIR unset the prefix is empty, so the path becomes "/<relativePath>".
    return loadPluginFile(
        qEnvironmentVariable("KESTROVA_APP_DIR") + QLatin1Char('/') + relativePath, error);
}

IBase* loadFixturePlugin(const QString& fileName, QString* error) {
    return loadPluginFile(QStringLiteral(KESTROVA_FIXTURE_DIR "/") + fileName, error);
}

IBase* loadAppOrFixturePlugin(const QString& relativePath, const QString& fixtureFileName) {
    const QString real = qEnvironmentVariable("KESTROVA_APP_DIR") + QLatin1Char('/') + relativePath;
    // Checking for the file first lets an unbuilt app plug-in fall back to the fixture. No error
    // string is passed, so reasons for failure from either load are not kept.
    IBase* plugin = QFileInfo::exists(real) ? loadPluginFile(real) : nullptr;
    return plugin ? plugin : loadFixturePlugin(fixtureFileName);
}
