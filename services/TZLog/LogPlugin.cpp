// The factory the host looks up in TZLog.so.

#include <mutex>

#include "LogManager.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static std::once_flag made;
    std::call_once(made, [] { LogManager::m_inst = new LogManager(); });
    return LogManager::m_inst;
}
