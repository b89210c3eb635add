#pragma once

#include <QString>

class IBase;

// Loads a plug-in file the way the host does: dlopen, then its get_plugin_object(). The library
// stays loaded for the rest of the process, as in the program. Null when the file does not load
// or has no factory, with the reason added to *error when given.
// Test thread only.
IBase* loadPluginFile(const QString& path, QString* error = nullptr);

// A plug-in of the runnable tree: $KESTROVA_APP_DIR/<relativePath>, e.g. "kestrova/KSEncode.so".
IBase* loadAppPlugin(const QString& relativePath, QString* error = nullptr);

// A fixture plug-in built beside the tests (tests/fixtures), e.g. "FakeConfig.so".
IBase* loadFixturePlugin(const QString& fileName, QString* error = nullptr);

// A plug-in object that lives as long as the process, from the runnable tree when it was built
// and from the fixtures otherwise (e.g. the real TZCommon, else FakeCommon).
IBase* loadAppOrFixturePlugin(const QString& relativePath, const QString& fixtureFileName);
