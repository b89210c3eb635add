#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class IBase;
class ICaptureBase;
class ICommon;
class IConfig;
class IHttpManager;
class ILogManager;
class IPlugin;
class ISkinManager;
class QGraphicsView;
class QWidget;
class TZMain;
struct PluginFileVersion;

// Loads the plug-in libraries, keeps the registry of plug-in objects by bus name, hands every
// plug-in its services, starts and releases them and routes bus messages.
// Called on the GUI thread only, except route_msg, which is safe from any thread once
// start_plugins has returned (the registry is read-only from then on, so routing takes no lock).
class TZManager : public QObject {
    Q_OBJECT

public:
    // Text of the located start-up line; %d is the number of registered modules.
    static constexpr const char* kModulesLoadedFormat = "应用程序启动完成, 共加载模块 %d项";

    // Loads the core folders "tzbase", "kestrova" and "ui" below core_root() and fills the
    // services of every object found, the main object included.
    explicit TZManager(TZMain* main);
    ~TZManager() override;

    // Folder that holds the core plug-in folders: $KESTROVA_PLUGIN_ROOT when set (tests, running
    // from another tree), otherwise the program's own folder.
    static QString core_root();

    void start_plugins();
    int route_msg(const char* target, const char* msg, void* payload);
    void release_plugins();

    ICaptureBase* get_capture(const QString& name);
    QWidget* get_widget_plugin(const QString& name);
    ICommon* get_common();
    IConfig* get_config();
    IHttpManager* get_http();
    QGraphicsView* get_view();
    ILogManager* get_log_manager();
    // May be null: the bus runs without a skin.
    ISkinManager* get_skin_manager();

    // Read-only views of the registry for listings and diagnostics.
    const QMap<QString, IBase*>& plugins() const { return m_plugin_map; }
    const QMap<QString, QString>& plugin_paths() const { return m_path_map; }

    // A library refused from its file, before it was loaded: built against another version of
    // the plug-in interfaces (or before versions were exported).
    struct SkippedPlugin {
        QString name;    // file name without ".so"
        QString reason;  // the log line
    };
    const QList<SkippedPlugin>& skipped_plugins() const { return m_skipped; }

private:
    void load_core_plugins();
    QList<IBase*> load_dir(const QString& folder);
    IBase* load_plugin(const QString& path);
    void skip_plugin(const QString& path, const PluginFileVersion& version);
    QList<IBase*> load_extra_plugins();
    void apply_staged_updates(QStringList& folders);
    void preload_libraries(const QString& folder);
    void init_plugins();

    void fill_services(IBase* obj, ICommon* common, IConfig* config);
    // The registered object of name; a failed "m_plugin_map.count()" check when none is registered.
    IBase* lookup(const QString& name);
    // Resolves a relative plug-in path against core_root().
    QString absolute_path(const QString& path) const;

    QMap<QString, IBase*> m_plugin_map;
    QMap<QString, QString> m_path_map;
    QList<SkippedPlugin> m_skipped;
    TZMain* m_main;
    QString m_root;
};
