// The plug-in factory of KSEncode.
#include <mutex>

#include "Encode.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static std::once_flag created;
    std::call_once(created, [] { Encode::m_inst = new Encode(); });
    return static_cast<ICaptureBase*>(Encode::m_inst);
}
