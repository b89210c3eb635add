#pragma once

#include <QList>
#include <QMenu>

class IConfig;
class IPlugin;
class QAction;

// The "&插件(P)" menu: one checkable entry per installed optional plug-in (its widget shown or
// hidden, the choice kept in the configuration under the plug-in's name), the plug-in's own
// sub-menu where it has one, and the two entries of the plug-in store.
// Called on the GUI thread only.
class PluginMenu : public QMenu {
    Q_OBJECT

public:
    explicit PluginMenu(IConfig* config);

    void setPlugins(const QList<IPlugin*>& plugins);
    QList<IPlugin*> plugins() const { return m_plugins; }

public slots:
    void slot_triggered(QAction* action);
    void slot_more_plugin();
    void slot_intall_plugin();

private:
    IConfig* m_config;
    QAction* m_moreAction;
    QAction* m_installAction;
    QList<IPlugin*> m_plugins;
};
