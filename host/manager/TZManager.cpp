/*
 * Finds, checks, loads and registers plug-in libraries, and routes bus messages to them by name.
 * Construction loads the core folders under a root (the environment override, the application
 * folder or the working directory) and gives every registered object the common, config and host
 * services. start_plugins then loads the extra folders, applying staged "_update" folders first,
 * and wires the encoder to the mixers. It announces the voice control and PKS plug-ins to the
 * control bar, and init_plugins gives each module a log sink, its folder and the skin manager.
 * Each library's interface version is read from its file before the library is mapped. The typed
 * getters stop start-up when a required module is missing.
 */
#include "TZManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLibrary>
#include <QWidget>
#include <utility>

#include "ICaptureBase.h"
#include "ICommon.h"
#include "IConfig.h"
#include "IHttpManager.h"
#include "ILog.h"
#include "IPlugin.h"
#include "ISkinManager.h"
#include "PluginFileVersion.h"
#include "PluginInterfaceVersion.h"
#include "TZFatal.h"
#include "TZMain.h"
#include "TZNotification.h"

namespace {

const QString kPluginSuffix = QStringLiteral(".so");
const QString kUpdateSuffix = QStringLiteral("_update");
const char* const kCoreFolders[] = {"tzbase", "kestrova", "ui"};

}  // namespace

// m_root is set before load_core_plugins runs, because absolute_path reads it for every file.
TZManager::TZManager(TZMain* main) : QObject(nullptr), m_main(main), m_root(core_root()) {
    load_core_plugins();
}

TZManager::~TZManager() = default;

QString TZManager::core_root() {
    // A relative override is made absolute against the working directory at start.
    const QString override = qEnvironmentVariable("KESTROVA_PLUGIN_ROOT");
    if (!override.isEmpty())
        return QDir(override).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void TZManager::load_core_plugins() {
    // Registered first, so it receives services in the loop below. load_plugin also refuses any
    // library that would take this name.
    m_plugin_map.insert(QStringLiteral("TZMain"), m_main);
    for (const char* folder : kCoreFolders)
        load_dir(QString::fromLatin1(folder));

    // Both getters stop start-up if the core folders gave no TZConfig or TZCommon of the right
    // kind.
    IConfig* config = get_config();
    ICommon* common = get_common();
    // The host's own object is in the map too, so this is where TZMain's m_common and m_config are
    // set.
    for (IBase* obj : std::as_const(m_plugin_map))
        fill_services(obj, common, config);
}

QList<IBase*> TZManager::load_dir(const QString& folder) {
    QList<IBase*> found;
    // Sorted by name so the loading texts appear in the same order on every machine.
    const QStringList names =
        QDir(absolute_path(folder)).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        if (!name.endsWith(kPluginSuffix, Qt::CaseInsensitive))
            continue;
        // QDir::filePath keeps a relative folder relative: "ui/KSEncode.so".
        if (IBase* obj = load_plugin(QDir(folder).filePath(name)))
            found.append(obj);
    }
    return found;
}

IBase* TZManager::load_plugin(const QString& path) {
    const QString file = absolute_path(path);
    // Decided from the file, before loading: the loader runs a library's static initialisers
    // as it maps it, so a library built against other interfaces must never reach it.
    const PluginFileVersion version = read_plugin_file_version(file);
    // Unreadable files are only warned about. They are not added to m_skipped, so init_plugins
    // does not log them.
    if (version.kind == PluginFileVersion::Kind::Unreadable) {
        qWarning("Kestrova: plug-in not loaded: %s is not a library this program can load (%s)",
                 qUtf8Printable(file), qUtf8Printable(version.problem));
        return nullptr;
    }
    // A missing version and any mismatched number both go to the skip list, which init_plugins
    // later writes to the log.
    if (version.kind == PluginFileVersion::Kind::NoVersion ||
        version.version != KS_INTERFACE_VERSION) {
        skip_plugin(path, version);
        return nullptr;
    }
    QLibrary library(file);
    // The library stays loaded in every case: QLibrary does not unload on destruction.
    if (!library.load()) {
        qWarning("Kestrova: plug-in not loaded: %s", qUtf8Printable(library.errorString()));
        return nullptr;
    }
    auto factory = reinterpret_cast<GetPluginObjectFn>(library.resolve("get_plugin_object"));
    // A library without a get_plugin_object export stays mapped but is not registered.
    if (!factory)
        return nullptr;
    IBase* obj = factory();
    // A factory that yields nothing is treated like a library without one; registering null
    // would crash the first message or accessor that reaches it.
    if (!obj)
        return nullptr;

    const QString fileName = QFileInfo(path).fileName();
    // For example, "ui/KSEncode.so" gives the name "KSEncode". load_dir guarantees the suffix, in
    // any case, so chopping its length is exact.
    const QString name = fileName.chopped(kPluginSuffix.size());
    if (name == QLatin1String("TZMain")) {
        // The registry must keep the host's own main object under this name.
        qWarning("Kestrova: ignoring plug-in %s: its name is reserved for the host",
                 qUtf8Printable(path));
        return nullptr;
    }
    // Inserting an existing name replaces the earlier object. The core folders load in the order
    // tzbase, kestrova, ui, so a duplicate in ui wins.
    m_plugin_map.insert(name, obj);
    // Keeps the folder part with its trailing separator, relative as given: "ui/KSEncode.so" gives
    // "ui/". init_plugins sends it as PLUGIN_PATH.
    m_path_map.insert(name, path.chopped(fileName.size()));

    QString text = tr("正在加载 %1.so ...").arg(name);
    TZNotification::instance()->notify(QStringLiteral("INIT_STRING"), &text);
    return obj;
}

void TZManager::skip_plugin(const QString& path, const PluginFileVersion& version) {
    // completeBaseName drops only the last suffix: "KSEncode.so" gives "KSEncode".
    const QString name = QFileInfo(path).completeBaseName();
    const QString line =
        version.kind == PluginFileVersion::Kind::NoVersion
            ? QStringLiteral("plug-in skipped: %1 (%2) exports no interface version; this program "
                             "needs version %3")
                  .arg(name, absolute_path(path))
                  .arg(KS_INTERFACE_VERSION)
            : QStringLiteral("plug-in skipped: %1 (%2) was built for interface version %3; this "
                             "program needs version %4")
                  .arg(name, absolute_path(path))
                  .arg(version.version)
                  .arg(KS_INTERFACE_VERSION);
    // The log sinks are not ready while plug-ins load: stderr now, the log once it is.
    qWarning("Kestrova: %s", qUtf8Printable(line));
    m_skipped.append(SkippedPlugin{name, line});
}

QList<IBase*> TZManager::load_extra_plugins() {
    // Needs the core plug-ins filled into m_main first, so this can only run after construction.
    const QString root = QString::fromStdString(m_main->m_common->getAppPluginPath());
    // An empty answer would make QDir list the working directory instead.
    if (root.isEmpty())
        return {};

    QStringList folders;
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // Anything that is not a regular file, including directories, counts as a plug-in folder.
        // Paths are absolute and sorted ignoring case.
        if (!entry.isFile())
            folders.append(entry.absoluteFilePath());
    }

    // Runs before loading, so a renamed folder loads with its new contents.
    apply_staged_updates(folders);

    QList<IBase*> found;
    for (const QString& folder : std::as_const(folders)) {
        preload_libraries(folder);
        found += load_dir(folder);
    }

    IConfig* config = get_config();
    ICommon* common = get_common();
    for (IBase* obj : std::as_const(found)) {
        if (dynamic_cast<IPlugin*>(obj))
            fill_services(obj, common, config);
    }
    return found;
}

void TZManager::apply_staged_updates(QStringList& folders) {
    // The loop also visits folders appended while it runs.
    for (int i = 0; i < folders.size(); ++i) {
        const QString update = folders.at(i);
        if (!update.endsWith(kUpdateSuffix))
            continue;
        // Only a real staged folder may replace its twin; otherwise the twin would be deleted
        // with nothing to take its place.
        if (!QFileInfo(update).isDir())
            continue;
        const QString target = update.chopped(kUpdateSuffix.size());

        // The old folder is removed first so the rename has a free target.
        m_main->m_common->deleteDir(target);
        if (!QDir().rename(update, target)) {
            qWarning(
                "Kestrova: could not apply the staged plug-in update %s to %s; "
                "loading the folders as they are",
                qUtf8Printable(update), qUtf8Printable(target));
        }
        // Prevents the target appearing twice when it was already in the listing.
        if (!folders.contains(target))
            folders.append(target);
    }
}

void TZManager::preload_libraries(const QString& folder) {
    // This search is recursive, unlike load_dir, which reads only the folder's top level.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.startsWith(QLatin1String("PKS")) || !name.endsWith(kPluginSuffix))
            continue;
        // Maps every .so under the folder whose name does not start with PKS. It skips the file
        // version check and registers nothing. The temporary QLibrary is destroyed at once, but
        // the library stays loaded.
        QLibrary(it.fileInfo().absoluteFilePath()).load();
    }
}

void TZManager::start_plugins() {
    load_extra_plugins();

    // Each get_capture stops start-up when its module is missing, so the dereferences below never
    // see null.
    ICaptureBase* enc = get_capture(QStringLiteral("KSEncode"));
    ICaptureBase* vid = get_capture(QStringLiteral("KSMixVideo"));
    ICaptureBase* aud = get_capture(QStringLiteral("KSMixAudio"));
    enc->attach_video(vid);
    enc->attach_audio(aud);

    // Stops start-up if KSVoiceControl is missing or is not a QWidget.
    m_main->send_msg("KSControlBar", "ADD_VOICECONTROL",
                     get_widget_plugin(QStringLiteral("KSVoiceControl")));

    QList<IPlugin*> menu_plugins;
    for (auto it = m_plugin_map.cbegin(); it != m_plugin_map.cend(); ++it) {
        // The prefix match ignores case, so "pksFoo" counts. A QMap iterates in key order, so
        // plug-ins are announced alphabetically.
        if (!it.key().startsWith(QLatin1String("PKS"), Qt::CaseInsensitive))
            continue;
        IPlugin* plugin = dynamic_cast<IPlugin*>(it.value());
        if (!plugin)
            continue;
        m_main->send_msg("KSControlBar", "ADD_PLUGIN", plugin->plugin_widget());
        menu_plugins.append(plugin);
    }

    // The control bar receives ADD_VOICECONTROL and ADD_PLUGIN before any module's init runs. The
    // menu message comes after all modules are initialised.
    init_plugins();
    // This reaches the host's own recv_msg through route_msg. That method copies the list before
    // any work is queued.
    m_main->send_msg("TZMain", "INIT_PLUGIN_MENU", &menu_plugins);
}

void TZManager::init_plugins() {
    ILogManager* lm = get_log_manager();
    // The log folder is set before any module registers its sink.
    lm->setLogDir(get_common()->getAppLogPath().c_str());
    ISkinManager* skin = get_skin_manager();

    for (auto it = m_plugin_map.cbegin(); it != m_plugin_map.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        IBase* obj = it.value();
        // Every module gets the same sink, so all of them write one log file.
        obj->m_log = lm->registerLogModule("Kestrova");
        obj->init();
        // A name with no stored path, such as TZMain, gets an empty string.
        QString path = m_path_map.value(it.key());
        m_main->send_msg(name.constData(), "PLUGIN_PATH", &path);
        if (skin)
            m_main->send_msg(name.constData(), "SKIN_MANAGER", skin);
    }
    for (const SkippedPlugin& skipped : std::as_const(m_skipped))
        KS_LOG(m_main->m_log, "ERROR", "%s", qUtf8Printable(skipped.reason));
    // The count includes the TZMain entry. For example, 12 registered libraries log 13.
    KS_LOG(m_main->m_log, "INFOR", kModulesLoadedFormat, static_cast<int>(m_plugin_map.size()));
}

int TZManager::route_msg(const char* target, const char* msg, void* payload) {
    // Read-only access: constFind never detaches, so concurrent senders share the map safely.
    const QMap<QString, IBase*>& registry = m_plugin_map;
    // A null target, an empty registry or an unknown name returns 0. TZMain's own receiver answers
    // 1.
    if (registry.isEmpty() || !target)
        return 0;
    const auto it = registry.constFind(QString::fromUtf8(target));
    if (it == registry.cend())
        return 0;
    // The receiver runs on the sender's thread. A null msg is passed through unchanged.
    return it.value()->recv_msg(msg, payload);
}

void TZManager::release_plugins() {
    if (m_main->m_log)
        m_main->m_log->log("开始保存用户设置信息到本地 ...");
    // Settings are written before any release message is sent.
    m_main->send_msg("KSSettingWidget", "WRITE_CFG", nullptr);
    m_main->send_msg("KSControlBar", "WRITE_CFG", nullptr);
    m_main->send_msg("KSVoiceControl", "WRITE_CFG", nullptr);

    if (m_main->m_log)
        m_main->m_log->log("开始释放各插件模块资源 ...");
    m_main->send_msg("PKSCameraItem", "RELEASE_CAMERA", nullptr);
    m_main->send_msg("PKSDanMu", "RELEASE_DANMU", nullptr);

    // keys() returns a copy, so no map iterator is held during the recv_msg calls. TZMain receives
    // "RELEASE" as well.
    const QStringList names = m_plugin_map.keys();
    for (const QString& name : names)
        m_main->send_msg(name.toUtf8().constData(), "RELEASE", nullptr);
}

IBase* TZManager::lookup(const QString& name) {
    if (m_plugin_map.isEmpty()) {
        // An empty registry stops start-up even for the optional skin lookup. Otherwise, an
        // unknown name gives null.
        TZFatal::fail(QStringLiteral("m_plugin_map.count()"),
                      QStringLiteral("no plug-in is registered"));
    }
    return m_plugin_map.value(name, nullptr);
}

namespace {

// A required module that is missing or of the wrong kind stops start-up.
template <class T>
T* require(T* obj, const char* check, const QString& name, const QString& root) {
    // dynamic_cast gives null both for a missing module and for one of the wrong kind, which is
    // why the message names both.
    if (!obj) {
        TZFatal::fail(QString::fromLatin1(check),
                      QStringLiteral("the plug-in \"%1\" is missing or of the wrong kind "
                                     "(core plug-ins are looked for in %2/tzbase, kestrova and ui)")
                          .arg(name, root));
    }
    return obj;
}

}  // namespace

ICaptureBase* TZManager::get_capture(const QString& name) {
    return require(dynamic_cast<ICaptureBase*>(lookup(name)), "capture", name, m_root);
}

QWidget* TZManager::get_widget_plugin(const QString& name) {
    return require(dynamic_cast<QWidget*>(lookup(name)), "widget", name, m_root);
}

ICommon* TZManager::get_common() {
    const QString name = QStringLiteral("TZCommon");
    return require(dynamic_cast<ICommon*>(lookup(name)), "common", name, m_root);
}

IConfig* TZManager::get_config() {
    const QString name = QStringLiteral("TZConfig");
    return require(dynamic_cast<IConfig*>(lookup(name)), "config", name, m_root);
}

IHttpManager* TZManager::get_http() {
    const QString name = QStringLiteral("TZHttp");
    return require(dynamic_cast<IHttpManager*>(lookup(name)), "http", name, m_root);
}

QGraphicsView* TZManager::get_view() {
    const QString name = QStringLiteral("TZGraphicsView");
    return require(dynamic_cast<QGraphicsView*>(lookup(name)), "view", name, m_root);
}

ILogManager* TZManager::get_log_manager() {
    const QString name = QStringLiteral("TZLog");
    return require(dynamic_cast<ILogManager*>(lookup(name)), "manager", name, m_root);
}

ISkinManager* TZManager::get_skin_manager() {
    // Unlike the getters above, a missing or wrong-kind skin manager gives null without stopping
    // start-up.
    return dynamic_cast<ISkinManager*>(lookup(QStringLiteral("TZSkin")));
}

void TZManager::fill_services(IBase* obj, ICommon* common, IConfig* config) {
    // Overwrites any values the object had set for these fields itself.
    obj->m_common = common;
    obj->m_host = m_main;
    obj->m_config = config;
}

QString TZManager::absolute_path(const QString& path) const {
    // For example, root "/opt/app" and "ui/KSEncode.so" give "/opt/app/ui/KSEncode.so". An
    // absolute path is returned unchanged.
    return QDir(m_root).absoluteFilePath(path);
}
