/*
 * Builds the plug-in menu. setPlugins adds one entry per plug-in carrying the plug-in pointer,
 * restores its shown state from the configuration and turns it into a sub-menu where the plug-in
 * has one; the menu's triggered signal then toggles that plug-in's widget and writes the choice
 * back. The store entry opens a window built on first use from the services callback, and the
 * offline install unpacks a chosen zip into the application's plug-in folder. choose_archive asks
 * the chooser set through set_file_chooser before it falls back to the file dialog.
 */
#include "PluginMenu.h"

#include <QAction>
#include <QFileDialog>
#include <QVariant>
#include <QWidget>

#include "HostMessageBox.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "IPlugin.h"
#include "ISkinManager.h"
#include "PluginWidget.h"
#include "ZipExtract.h"

namespace {

// A function-local static, so the replaceable chooser exists from its first use; it starts empty.
PluginMenu::FileChooser& file_chooser() {
    static PluginMenu::FileChooser instance;
    return instance;
}

QString choose_archive() {
    if (file_chooser())
        return file_chooser()();
    return QFileDialog::getOpenFileName(nullptr, PluginMenu::tr("添加Kestrova插件zip包"),
                                        QStringLiteral("/"),
                                        PluginMenu::tr("Kestrova插件 (*.zip)"));
}

}  // namespace

PluginMenu::PluginMenu(IConfig* config, std::function<StoreServices()> services)
    : QMenu(nullptr),
      m_config(config),
      m_services(std::move(services)),
      m_moreAction(new QAction(tr("插件管理与下载"), this)),
      m_installAction(new QAction(tr("离线插件安装向导"), this)) {
    setTitle(tr("&插件(P)"));
    connect(this, &QMenu::triggered, this, &PluginMenu::slot_triggered);
    connect(m_moreAction, &QAction::triggered, this, &PluginMenu::slot_more_plugin);
    connect(m_installAction, &QAction::triggered, this, &PluginMenu::slot_intall_plugin);
    addAction(m_moreAction);
    addAction(m_installAction);
}

void PluginMenu::setPlugins(const QList<IPlugin*>& plugins) {
    m_plugins = plugins;
    // The plug-in entries go above the two store entries. Removing and re-adding those would cut
    // their connections: a menu drops every connection from an action to itself when the action
    // is removed.
    for (IPlugin* plugin : plugins) {
        const QString name = plugin->plugin_name();
        auto* action = new QAction(name, this);
        // The pointer rides as void* for slot_triggered to cast back; the two store entries carry
        // no data and stop there at the null check.
        action->setData(QVariant::fromValue(static_cast<void*>(plugin)));
        action->setCheckable(true);
        action->setChecked(true);
        const QVariant shown = m_config ? m_config->read(name.toUtf8().constData()) : QVariant();
        // With no stored value the entry stays checked and the widget keeps whatever visibility it
        // already has.
        if (!shown.isNull()) {
            action->setChecked(shown.toBool());
            if (QWidget* widget = plugin->plugin_widget())
                widget->setVisible(shown.toBool());
        }
        if (QMenu* menu = plugin->plugin_menu()) {
            action->setMenu(menu);
            action->setCheckable(false);
        }
        insertAction(m_moreAction, action);
    }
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

void PluginMenu::slot_more_plugin() {
    if (!m_services)
        return;
    if (!m_pluginWidget) {
        const StoreServices services = m_services();
        m_pluginWidget = new PluginWidget(services);
        m_pluginWidget->setPlugins(m_plugins);
        if (services.skins)
            m_pluginSkin = services.skins->skin_widget(m_pluginWidget);
    }
    // hide then show brings an already open window forward again; the skin's wrapper is shown
    // instead of the bare widget when the skin manager gave one.
    if (m_pluginSkin) {
        m_pluginSkin->hide();
        m_pluginSkin->show();
    } else {
        m_pluginWidget->hide();
        m_pluginWidget->show();
    }
}

void PluginMenu::slot_intall_plugin() {
    if (!m_services)
        return;
    const QString archive = choose_archive();
    if (archive.isEmpty())
        return;
    const StoreServices services = m_services();
    if (!services.common)
        return;
    QString why;
    if (extractZip(archive, QString::fromStdString(services.common->getAppPluginPath()), &why)) {
        HostMessageBox::information(tr("安装完成，请重启软件。"));
        return;
    }
    if (services.log) {
        services.log->log("offline install failed ..");
        services.log->log(archive.toUtf8().constData());
        services.log->log(why.toUtf8().constData());
    }
}

PluginMenu::FileChooser PluginMenu::set_file_chooser(FileChooser chooser) {
    FileChooser old = std::move(file_chooser());
    file_chooser() = std::move(chooser);
    return old;
}
