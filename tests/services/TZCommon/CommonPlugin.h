#pragma once

#include <QString>

class ICommon;

// Access to the built TZCommon plug-in in $KESTROVA_APP_DIR/tzbase, loaded once per process.
namespace CommonPlugin {

// The plug-in's ICommon, or null (with the reason in *error) when it cannot be loaded.
ICommon* load(QString* error = nullptr);

// An exported function of the plug-in by its plain name, or null.
void* resolve(const char* symbol);

}  // namespace CommonPlugin
