// The plug-in's factory: one skin manager per process.

#include "SkinManager.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    if (!SkinManager::m_inst)
        SkinManager::m_inst = new SkinManager();
    return SkinManager::m_inst;
}
