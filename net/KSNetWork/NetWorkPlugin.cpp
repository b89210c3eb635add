// The factory the host looks up in KSNetWork.so.

#include <mutex>

#include "NetWork.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static std::once_flag made;
    std::call_once(made, [] { NetWork::m_inst = new NetWork(); });
    return NetWork::m_inst;
}
