#pragma once

#include <QList>
#include <QMenu>
#include <functional>

#include "StoreServices.h"

class IConfig;
class IPlugin;
class ISkin;
class PluginWidget;
class QAction;

// The "&插件(P)" menu: one checkable entry per installed optional plug-in (its widget shown or
// hidden, the choice kept in the configuration under the plug-in's name), the plug-in's own
// sub-menu where it has one, and the two entries of the plug-in store.
// Called on the GUI thread only.
class PluginMenu : public QMenu {
    Q_OBJECT

public:
    // Asks the user for an archive; an empty text when cancelled.
    using FileChooser = std::function<QString()>;

    // services: asked for the store's services when the store is first used (they are complete
    // only once the plug-ins have started); without it the store entries do nothing.
    explicit PluginMenu(IConfig* config, std::function<StoreServices()> services = {});

    void setPlugins(const QList<IPlugin*>& plugins);
    QList<IPlugin*> plugins() const { return m_plugins; }
    // The management window once it was opened, else null.
    PluginWidget* pluginWidget() const { return m_pluginWidget; }
    QAction* moreAction() const { return m_moreAction; }
    QAction* installAction() const { return m_installAction; }

    // Replaces the file dialog of the offline installer (tests); an empty one restores it.
    static FileChooser set_file_chooser(FileChooser chooser);

public slots:
    void slot_triggered(QAction* action);
    void slot_more_plugin();
    void slot_intall_plugin();

private:
    IConfig* m_config;
    std::function<StoreServices()> m_services;
    QAction* m_moreAction;
    QAction* m_installAction;
    PluginWidget* m_pluginWidget = nullptr;
    ISkin* m_pluginSkin = nullptr;
    QList<IPlugin*> m_plugins;
};
