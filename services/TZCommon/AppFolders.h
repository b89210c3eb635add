#pragma once

#include <mutex>
#include <optional>
#include <string>

class GlobalVarRegistry;

// The application's folders under $XDG_DATA_HOME/<APP_NAME>, created on first use and then kept
// (UTF-8) for the life of the process. Safe from any thread.
class AppFolders {
public:
    explicit AppFolders(const GlobalVarRegistry& registry);

    std::string dataPath();
    std::string logPath();           // data/log
    std::string pluginPath();        // data/plugins
    std::string pluginTmpPath();     // data/temp_plugins
    std::string pluginCommonPath();  // data/plugins/common

private:
    // A path and whether it may be kept: a path built on the stand-in name is not, so the
    // real folder is used as soon as the host has published APP_NAME.
    struct Resolved {
        std::string path;
        bool final;
    };

    Resolved resolveData();
    Resolved resolveSub(std::optional<std::string> AppFolders::*slot, const Resolved& parent,
                        const char* leaf);

    const GlobalVarRegistry& m_registry;
    std::mutex m_mutex;
    // Cached paths, guarded by m_mutex.
    std::optional<std::string> m_data;
    std::optional<std::string> m_log;
    std::optional<std::string> m_plugin;
    std::optional<std::string> m_pluginTmp;
    std::optional<std::string> m_pluginCommon;
};
