// The factory the host looks up in TZHttp.so.

#include <mutex>

#include "HttpManager.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static std::once_flag made;
    std::call_once(made, [] { HttpManager::m_inst = new HttpManager(); });
    return static_cast<IHttpManager*>(HttpManager::m_inst);
}
