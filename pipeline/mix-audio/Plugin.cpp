// The plug-in's entry point: one MixAudio for the process.

#include "MixAudio.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    if (!MixAudio::m_inst)
        MixAudio::m_inst = new MixAudio();
    return MixAudio::m_inst;
}
