// The plug-in factory of KSSettingWidget.
#include "SettingWidget.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    // Created on the GUI thread by the host's loader; never deleted.
    static SettingWidget* widget = new SettingWidget();
    return static_cast<IBase*>(widget);
}
