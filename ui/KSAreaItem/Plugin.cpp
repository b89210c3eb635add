// The plug-in factory of KSAreaItem.
#include "AreaItem.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    // Created on the GUI thread by the host's loader.
    static AreaItem* item = new AreaItem();
    return item;
}
