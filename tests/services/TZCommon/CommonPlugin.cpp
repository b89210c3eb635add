/*
 * Loads the TZCommon plug-in from $KESTROVA_APP_DIR/tzbase through one process-wide QLibrary and
 * hands out its ICommon from the exported get_plugin_object factory. resolve calls load first, so
 * the library is loaded before any symbol is looked up.
 */
#include "CommonPlugin.h"

#include <QLibrary>

#include "IBase.h"
#include "ICommon.h"

namespace CommonPlugin {
namespace {

QLibrary& library() {
    // The path is built on the first call only, so a later change to KESTROVA_APP_DIR has no
    // effect on the library this process uses.
    static QLibrary lib(qEnvironmentVariable("KESTROVA_APP_DIR") +
                        QStringLiteral("/tzbase/TZCommon.so"));
    return lib;
}

}  // namespace

ICommon* load(QString* error) {
    QLibrary& lib = library();
    if (!lib.isLoaded() && !lib.load()) {
        if (error != nullptr) {
            *error = lib.errorString();
        }
        return nullptr;
    }
    auto factory = reinterpret_cast<GetPluginObjectFn>(lib.resolve("get_plugin_object"));
    if (factory == nullptr) {
        if (error != nullptr) {
            *error = QStringLiteral("no get_plugin_object in ") + lib.fileName();
        }
        return nullptr;
    }
    return dynamic_cast<ICommon*>(factory());
}

void* resolve(const char* symbol) {
    if (load() == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(library().resolve(symbol));
}

}  // namespace CommonPlugin
