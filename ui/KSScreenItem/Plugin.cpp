// The plug-in factory of KSScreenItem.
#include <mutex>

#include "ScreenItem.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static std::once_flag created;
    static ScreenItem* item = nullptr;
    // call_once creates the item only once, even when first calls race; nothing here ever deletes
    // it.
    std::call_once(created, [] { item = new ScreenItem(); });
    return static_cast<IItem*>(item);
}
