// The plug-in factory of KSVoiceControl.
#include "VoiceControl.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    // Created on the GUI thread by the host's loader, like every widget plug-in.
    static VoiceControl* control = new VoiceControl();
    return control;
}
