// The plug-in factory of PKSTextItem.
#include <mutex>

#include "TextItem.h"

namespace {
TextItem* g_inst = nullptr;
}  // namespace

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static std::once_flag created;
    std::call_once(created, [] { g_inst = new TextItem(); });
    // The host registers and fills the IPlugin side; IItem is reached by dynamic_cast.
    return static_cast<IPlugin*>(g_inst);
}
