// The plug-in's factory: one control bar per process, created on the GUI thread.

#include "ControlBar.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    if (!ControlBar::m_inst)
        ControlBar::m_inst = new ControlBar();
    return ControlBar::m_inst;
}
