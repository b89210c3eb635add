/*
 * Gives every loaded plug-in a log module and logs the start-up count. It then prints each
 * registry name with its folder, followed by the paths of the log file and the configuration file.
 */
#include "ModuleListing.h"

#include <QTextStream>

#include "ICommon.h"
#include "ILog.h"
#include "TZMain.h"
#include "TZManager.h"

int ModuleListing::run(TZMain* main) {
    TZManager* manager = main->manager();
    ILogManager* logs = main->log_manager();
    logs->setLogDir(manager->get_common()->getAppLogPath().c_str());
    const auto& plugins = manager->plugins();
    for (IBase* obj : plugins)
        obj->m_log = logs->registerLogModule("Kestrova");
    KS_LOG(main->m_log, "INFOR", TZManager::kModulesLoadedFormat, static_cast<int>(plugins.size()));

    QTextStream out(stdout);
    out << "Modules:\n";
    for (auto it = plugins.cbegin(); it != plugins.cend(); ++it) {
        const QString folder = manager->plugin_paths().value(it.key());
        // Names are padded to 18 columns without being cut, and a name with no recorded folder
        // prints as (host).
        out << "  " << it.key().leftJustified(18) << ' '
            << (folder.isEmpty() ? QStringLiteral("(host)") : folder) << '\n';
    }
    out << "Log file: " << QString::fromUtf8(logs->logFile()) << '\n';
    out << "Config file: " << TZMain::config_file_path(main->m_common) << '\n';
    return 0;
}
