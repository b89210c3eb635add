/*
 * Fills the plug-in menu and carries out its three kinds of entry. setPlugins adds one checkable
 * action per plug-in, with the plug-in pointer in the action's data. slot_triggered reads that
 * pointer back, shows or hides the plug-in's widget and writes the choice to the configuration
 * under the plug-in's name. The store entry builds the management window once, using the services
 * callback. The offline entry asks for an archive, checks its detached signature, asks the user
 * again for an unsigned one, unpacks it and records whether the user vouched for it.
 */
#include "PluginMenu.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QVariant>
#include <QWidget>

#include "ArchiveSignature.h"
#include "HostMessageBox.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "IPlugin.h"
#include "ISkinManager.h"
#include "PluginItem.h"
#include "PluginWidget.h"
#include "PromptBox.h"
#include "StoreTrust.h"
#include "ZipExtract.h"

namespace {

// A function-local static, so choose_archive and set_file_chooser share one chooser that exists
// before its first use; an empty chooser means the file dialog is used.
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
        action->setData(QVariant::fromValue(static_cast<void*>(plugin)));
        action->setCheckable(true);
        action->setChecked(true);
        // With no configuration, or no value stored under this name, the entry stays checked and
        // the widget keeps its current visibility.
        const QVariant shown = m_config ? m_config->read(name.toUtf8().constData()) : QVariant();
        if (!shown.isNull()) {
            action->setChecked(shown.toBool());
            if (QWidget* widget = plugin->plugin_widget())
                widget->setVisible(shown.toBool());
        }
        // A plug-in with its own menu gets a sub-menu entry instead of a check box, though its
        // stored visibility has already been applied above.
        if (QMenu* menu = plugin->plugin_menu()) {
            action->setMenu(menu);
            action->setCheckable(false);
        }
        insertAction(m_moreAction, action);
    }
}

void PluginMenu::slot_triggered(QAction* action) {
    // Actions whose data holds no plug-in, such as the two store entries, give a null pointer and
    // stop here.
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
    // The window and its skin are made only once; later calls just show them again.
    if (!m_pluginWidget) {
        const StoreServices services = m_services();
        m_pluginWidget = new PluginWidget(services);
        m_pluginWidget->setPlugins(m_plugins);
        if (services.skins)
            m_pluginSkin = services.skins->skin_widget(m_pluginWidget);
    }
    // Hiding before showing puts up again a window that is already open.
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
    const auto log = [&services, &archive](const QString& line) {
        if (services.log) {
            services.log->log((line + QStringLiteral(" (") + archive + QLatin1Char(')'))
                                  .toUtf8()
                                  .constData());
        }
    };

    // The detached signature beside the archive, checked before anything is unpacked.
    QFile signatureFile(archive + QLatin1String(ArchiveSignature::kSuffix));
    // A missing or unreadable signature file gives an empty signature, and at most
    // kMaxSignatureBytes are read from it.
    const QByteArray signature = signatureFile.open(QIODevice::ReadOnly)
                                     ? signatureFile.read(ArchiveSignature::kMaxSignatureBytes)
                                     : QByteArray();
    QString detail;
    const ArchiveSignature::Verdict verdict = ArchiveSignature::verify(
        archive, signature, StoreTrust::keys(services.common), &detail);
    // There are three outcomes: Trusted installs, NotSigned installs only after the user accepts
    // the warning, and any other verdict is logged and refused.
    const bool unsigned_ = verdict == ArchiveSignature::Verdict::NotSigned;
    if (verdict != ArchiveSignature::Verdict::Trusted && !unsigned_) {
        log(QLatin1String(PluginItem::kRefusedLog) + ArchiveSignature::reason(verdict) +
            QStringLiteral(": ") + detail);
        HostMessageBox::information(
            PluginItem::tr("安装被拒绝：%1").arg(StoreTrust::verdictText(verdict)));
        return;
    }
    if (unsigned_) {
        const bool accepted = PromptBox::ask(
            {tr("未签名的插件"),
             tr("这个插件包没有签名，无法确认它由谁制作、是否被改动过。插件是本机代码，"
                "会以您的用户权限运行：它可以读取、修改或删除您的文件，并把数据发送到网络。"
                "只有在您完全信任它的来源时才安装。"),
             tr("仍然安装"), tr("取消")});
        if (!accepted) {
            log(QStringLiteral("offline install of an unsigned archive cancelled"));
            return;
        }
    }
    QString why;
    QString installed;
    // An empty folder argument is passed here, where the store row passes its own folder;
    // installed receives the folder name that is then logged and marked.
    if (extractZip(archive, QString::fromStdString(services.common->getAppPluginPath()), &why,
                   QString(), &installed)) {
        // The mark is set for an unsigned archive and cleared for a signed one, so the store table
        // labels only plug-ins installed on the user's word.
        StoreTrust::setUserTrusted(services.config, installed, unsigned_);
        if (unsigned_)
            log(QStringLiteral("unsigned plug-in installed at the user's word: ") + installed);
        HostMessageBox::information(tr("安装完成，请重启软件。"));
        return;
    }
    // The log line starts with the same prefix as the store's refusals, so every refused install
    // can be found by one search.
    log(QLatin1String(PluginItem::kRefusedLog) + QStringLiteral("unzip failed: ") + why);
    // The store row's texts: the same refusal reads the same wherever it shows.
    HostMessageBox::information(
        PluginItem::tr("安装被拒绝：%1").arg(PluginItem::tr("插件包内容不合规（%1）").arg(why)));
}

// Returns the chooser it replaces, so a test can put it back afterwards.
PluginMenu::FileChooser PluginMenu::set_file_chooser(FileChooser chooser) {
    FileChooser old = std::move(file_chooser());
    file_chooser() = std::move(chooser);
    return old;
}
