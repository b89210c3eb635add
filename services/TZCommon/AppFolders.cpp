/*
 * Resolves the application's folders under the generic data location plus APP_NAME, creating each
 * one on first request and caching its path under m_mutex. A sub-folder is built from its parent's
 * Resolved value, so pluginCommonPath settles plugins first and then common under it. Folders are
 * created outside the lock. If two threads race, the first stored path wins and both return it.
 */
#include "AppFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <cstdio>

#include "DirTools.h"
#include "GlobalVarRegistry.h"

namespace {
// Used (and reported) when the host asks for a folder before publishing APP_NAME.
const char kStandInAppName[] = "Kestrova";
}  // namespace

AppFolders::AppFolders(const GlobalVarRegistry& registry) : m_registry(registry) {}

std::string AppFolders::dataPath() {
    return resolveData().path;
}

std::string AppFolders::logPath() {
    return resolveSub(&AppFolders::m_log, resolveData(), "log").path;
}

std::string AppFolders::pluginPath() {
    return resolveSub(&AppFolders::m_plugin, resolveData(), "plugins").path;
}

std::string AppFolders::pluginTmpPath() {
    return resolveSub(&AppFolders::m_pluginTmp, resolveData(), "temp_plugins").path;
}

std::string AppFolders::pluginCommonPath() {
    const Resolved plugins = resolveSub(&AppFolders::m_plugin, resolveData(), "plugins");
    return resolveSub(&AppFolders::m_pluginCommon, plugins, "common").path;
}

AppFolders::Resolved AppFolders::resolveData() {
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        if (m_data) {
            return Resolved{*m_data, true};
        }
    }
    QString name = m_registry.get("APP_NAME").toString();
    const bool named = !name.isEmpty();
    if (!named) {
        std::fprintf(stderr,
                     "TZCommon: APP_NAME is not set yet; using \"%s\" for the application data "
                     "folder\n",
                     kStandInAppName);
        name = QString::fromLatin1(kStandInAppName);
    }
    // $XDG_DATA_HOME, or ~/.local/share when it is unset.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString path = base + QLatin1Char('/') + name;
    // The whole chain, as a fresh home may not have ~/.local/share yet.
    QDir().mkpath(path);
    const std::string utf8 = path.toStdString();
    // Not cached, so once APP_NAME is set, the next call builds and keeps the named path instead.
    if (!named) {
        return Resolved{utf8, false};
    }
    std::lock_guard<std::mutex> locker(m_mutex);
    // Another thread may have stored a path since the first check; keeping that one gives every
    // caller the same path.
    if (!m_data) {
        m_data = utf8;
    }
    return Resolved{*m_data, true};
}

// slot points to one of the cache members, so this one function serves log, plugins, temp_plugins
// and common.
AppFolders::Resolved AppFolders::resolveSub(std::optional<std::string> AppFolders::*slot,
                                            const Resolved& parent, const char* leaf) {
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        if (this->*slot) {
            return Resolved{*(this->*slot), true};
        }
    }
    const std::string path = parent.path + "/" + leaf;
    // A folder that cannot be made still has its path returned; the caller fails on use.
    DirTools::makeDirs(QString::fromStdString(path));
    // A sub-folder of an uncached parent is not cached either, so it follows the parent once
    // APP_NAME is known.
    if (!parent.final) {
        return Resolved{path, false};
    }
    std::lock_guard<std::mutex> locker(m_mutex);
    if (!(this->*slot)) {
        this->*slot = path;
    }
    return Resolved{*(this->*slot), true};
}
