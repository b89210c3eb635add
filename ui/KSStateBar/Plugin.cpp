// The plug-in factory of KSStateBar.
#include "StateBar.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    // Created on the GUI thread by the host's loader, like every widget plug-in.
    static StateBar* bar = new StateBar();
    return bar;
}
