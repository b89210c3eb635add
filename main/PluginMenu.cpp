#include "PluginMenu.h"

#include <QAction>
#include <QVariant>
#include <QWidget>

#include "IConfig.h"
#include "IPlugin.h"

PluginMenu::PluginMenu(IConfig* config)
    : QMenu(nullptr),
      m_config(config),
      m_moreAction(new QAction(tr("插件管理与下载"), this)),
      m_installAction(new QAction(tr("离线插件安装向导"), this)) {
    setTitle(tr("&插件(P)"));
    // The plug-in store (management window and offline installer) is not part of this build
    // yet; its entries are shown, but cannot be chosen.
    m_moreAction->setEnabled(false);
    m_installAction->setEnabled(false);
    connect(this, &QMenu::triggered, this, &PluginMenu::slot_triggered);
    connect(m_moreAction, &QAction::triggered, this, &PluginMenu::slot_more_plugin);
    connect(m_installAction, &QAction::triggered, this, &PluginMenu::slot_intall_plugin);
    addAction(m_moreAction);
    addAction(m_installAction);
}

void PluginMenu::setPlugins(const QList<IPlugin*>& plugins) {
    m_plugins = plugins;
    removeAction(m_moreAction);
    removeAction(m_installAction);
    for (IPlugin* plugin : plugins) {
        const QString name = plugin->plugin_name();
        auto* action = new QAction(name, this);
        action->setData(QVariant::fromValue(static_cast<void*>(plugin)));
        action->setCheckable(true);
        action->setChecked(true);
        const QVariant shown = m_config ? m_config->read(name.toUtf8().constData()) : QVariant();
        if (!shown.isNull()) {
            action->setChecked(shown.toBool());
            if (QWidget* widget = plugin->plugin_widget())
                widget->setVisible(shown.toBool());
        }
        if (QMenu* menu = plugin->plugin_menu()) {
            action->setMenu(menu);
            action->setCheckable(false);
        }
        addAction(action);
    }
    addAction(m_moreAction);
    addAction(m_installAction);
}

void PluginMenu::slot_triggered(QAction* action) {
    auto* plugin = static_cast<IPlugin*>(action->data().value<void*>());
    if (!plugin)
        return;
    if (QWidget* widget = plugin->plugin_widget())
        widget->setVisible(action->isChecked());
    if (m_config)
        m_config->write(plugin->plugin_name().toUtf8().constData(), action->isChecked());
}

void PluginMenu::slot_more_plugin() {}

void PluginMenu::slot_intall_plugin() {}
