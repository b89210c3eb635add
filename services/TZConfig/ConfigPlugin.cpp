// The factory the host looks up in TZConfig.so.

#include <mutex>

#include "Config.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static std::once_flag made;
    std::call_once(made, [] { Config::m_inst = new Config(); });
    return Config::m_inst;
}
