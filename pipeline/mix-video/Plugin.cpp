// The plug-in factory of KSMixVideo.
#include <mutex>

#include "MixVideo.h"

// call_once creates one MixVideo even when first calls race; later calls return that one.
KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static std::once_flag created;
    std::call_once(created, [] { MixVideo::m_inst = new MixVideo(); });
    return static_cast<ICaptureBase*>(MixVideo::m_inst);
}
