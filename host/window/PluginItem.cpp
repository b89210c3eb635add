/*
 * Takes one store row from offer to installed files. setInstalled and setOffer fill the row's
 * fields, and showIdleState puts a button or a label in the action area. A click leads to
 * slot_install, which starts a SignedDownload into the temporary folder. on_download_finished then
 * either logs a failure or refusal, or schedules slot_unzip into the plug-in folder, and
 * slot_show_state later shows the final text. A file-scope flag lets only one such sequence run:
 * it is cleared when one starts and set again on each way the sequence ends.
 */
#include "PluginItem.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "ICommon.h"
#include "IHttpManager.h"
#include "ILog.h"
#include "IPlugin.h"
#include "PromptBox.h"
#include "SignedDownload.h"
#include "StoreTrust.h"
#include "ZipExtract.h"

namespace {

// One download-and-install at a time, process-wide.
bool g_installAllowed = true;

// The pause before unpacking lets "正在解压安装 ...." be seen; the one after, the result.
constexpr int kUnzipDelayMs = 500;
constexpr int kShowStateDelayMs = 1000;

}  // namespace

PluginItem::PluginItem(const StoreServices& services, const QString& name)
    : QObject(nullptr),
      m_actionArea(new QWidget()),
      m_name(name),
      m_currentVersion(tr(kNotInstalled)),
      m_services(services) {
    auto* layout = new QHBoxLayout(m_actionArea);
    layout->setContentsMargins(0, 0, 0, 0);
    // Until a download starts, the local path is the plug-in folder; slot_install replaces it with
    // the archive's temporary path, which slot_unzip then reads.
    if (m_services.common)
        m_localPath = QString::fromStdString(m_services.common->getAppPluginPath());
}

PluginItem::~PluginItem() {
    // The table owns a placed action area; an unplaced one is ours.
    if (m_actionArea && !m_actionArea->parent())
        delete m_actionArea;
}

bool PluginItem::installAllowed() {
    return g_installAllowed;
}

void PluginItem::setInstalled(IPlugin* plugin) {
    m_plugin = plugin;
    m_currentVersion = plugin->plugin_version();
    // The folder of the library that holds the object's class (its vtable): the plug-in's own.
    Dl_info info{};
    // For example, a library at /opt/app/plugins/foo/libfoo.so gives the folder "foo". When dladdr
    // finds nothing, the folder keeps its earlier value.
    if (dladdr(*reinterpret_cast<void**>(plugin), &info) && info.dli_fname)
        m_folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).dir().dirName();
}

bool PluginItem::userTrusted() const {
    return StoreTrust::isUserTrusted(m_services.config, m_folder);
}

void PluginItem::setOffer(const QMap<QString, QVariant>& entry) {
    const auto text = [&entry](const char* key) { return entry.value(QLatin1String(key)).toString(); };
    m_size = text("plugin_size");
    m_detail = text("plugin_detail");
    m_downloadUrl = text("download_url");
    // An entry with an empty plugin_folder and the plugin_name "foo" installs into "foo".
    m_folder = text("plugin_folder").isEmpty() ? text("plugin_name") : text("plugin_folder");
    // Trimmed and lowered so the field holds lower-case hex, whatever the server's case or
    // surrounding spaces.
    m_sha256 = text("archive_sha256").trimmed().toLower();
    m_dependUrl = text("depend_url");
    m_latestVersion = text("plugin_version");
    m_supportMin = text("support_version_min");
    m_supportMax = text("support_version_max");
}

void PluginItem::showIdleState() {
    clear_action_area();
    QPushButton* button = nullptr;
    // A row without an installed plug-in always gets the install button. An installed row gets the
    // update button only when the offered version sorts after the current one. A row with no offer
    // has an empty latest version, so it shows the installed label.
    if (m_plugin && m_currentVersion < m_latestVersion) {
        // Plain text comparison of versions, the vendor server's convention.
        button = new QPushButton(tr("立即更新"), m_actionArea);
        connect(button, &QPushButton::clicked, this, &PluginItem::slot_update);
    } else if (m_plugin) {
        show_label(tr("已经安装"));
        return;
    } else {
        button = new QPushButton(tr("下载安装"), m_actionArea);
        connect(button, &QPushButton::clicked, this, &PluginItem::slot_install);
    }
    m_actionArea->layout()->addWidget(button);
}

void PluginItem::clear_action_area() {
    const QList<QWidget*> children =
        m_actionArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        m_actionArea->layout()->removeWidget(child);
        child->hide();
        child->setParent(nullptr);
        // Later: a click handler of the child may still be on the stack.
        child->deleteLater();
    }
    // The progress bar was one of the removed children; nulling it makes slot_progress ignore any
    // signals that still arrive.
    m_progress = nullptr;
}

void PluginItem::show_label(const QString& text) {
    clear_action_area();
    auto* label = new QLabel(text, m_actionArea);
    label->setAlignment(Qt::AlignCenter);
    m_actionArea->layout()->addWidget(label);
}

void PluginItem::slot_install() {
    // The check and the clearing happen in one call on the GUI thread, so a second row clicked
    // after this one finds the flag already cleared.
    if (!g_installAllowed) {
        PromptBox::ask({tr("提示"), tr("您当前已有一个插件安装中，请稍候..."), tr("确定"), {}});
        return;
    }
    g_installAllowed = false;
    clear_action_area();
    m_progress = new QProgressBar(m_actionArea);
    m_progress->setValue(0);
    m_actionArea->layout()->addWidget(m_progress);
    // From here on, every early exit goes through fail, which sets the flag again.
    if (!m_services.http) {
        fail(QStringLiteral("download failed .."), QStringLiteral("no HTTP client"));
        return;
    }
    // Only the last path element names the file: a query or an address ending in "/" or ".."
    // must not choose where it goes.
    QString fileName = QUrl(m_downloadUrl).fileName();
    if (fileName.isEmpty() || fileName == QLatin1String(".."))
        fileName = QStringLiteral("plugin.zip");
    const QString tmp =
        m_services.common ? QString::fromStdString(m_services.common->getAppPluginTmpPath()) : QString();
    if (tmp.isEmpty()) {
        fail(QStringLiteral("download failed .."), QStringLiteral("no temporary folder"));
        return;
    }
    m_localPath = tmp + QLatin1Char('/') + fileName;
    // Streamed to the disk as it arrives; the client's size cap, deadline and minimum rate make
    // sure it ends. Nothing is unpacked before its signature is checked.
    auto* download = new SignedDownload(m_services.http, this);
    connect(download, &SignedDownload::progress, this, &PluginItem::slot_progress);
    connect(download, &SignedDownload::finished, this,
            [this, download](const SignedDownload::Outcome& outcome) {
                // Uses deleteLater, not delete, because finished is emitted by the download object
                // itself, which is still inside that emission.
                download->deleteLater();
                on_download_finished(outcome);
            });
    // The archive is capped at kMaxArchiveBytes and checked against the entry's hash and the
    // store's keys; the result comes back only through finished.
    download->start(m_downloadUrl, m_localPath, kMaxArchiveBytes, m_sha256,
                    StoreTrust::keys(m_services.common));
}

void PluginItem::slot_update() {
    slot_install();
}

void PluginItem::slot_progress(qint64 bytesRead, qint64 totalBytes) {
    if (!m_progress)
        return;
    if (totalBytes <= 0) {
        m_progress->setRange(0, 0);  // size unknown: a busy bar
        return;
    }
    // QProgressBar works in int, so both values are clamped; a reported total of 3 GiB becomes a
    // range of 2147483647, with the value clamped the same way.
    const qint64 limit = std::numeric_limits<int>::max();
    m_progress->setRange(0, static_cast<int>(qMin(totalBytes, limit)));
    m_progress->setValue(static_cast<int>(qMin(bytesRead, limit)));
}

// Logs the short cause, the download address and the detail as three separate lines, then lets the
// next installation start.
void PluginItem::fail(const QString& what, const QString& detail) {
    show_label(tr("下载插件失败 ...."));
    if (ILog* log = m_services.log) {
        log->log(what.toUtf8().constData());
        log->log(m_downloadUrl.toUtf8().constData());
        log->log(detail.toUtf8().constData());
    }
    g_installAllowed = true;
}

void PluginItem::refuse(const QString& reason, const QString& logReason, const QString& detail) {
    show_label(tr("安装被拒绝：%1").arg(reason));
    if (ILog* log = m_services.log) {
        log->log((QLatin1String(kRefusedLog) + logReason + QStringLiteral(" (") + m_name +
                  QStringLiteral(", ") + m_downloadUrl + QStringLiteral("): ") + detail)
                     .toUtf8()
                     .constData());
    }
    g_installAllowed = true;
}

void PluginItem::on_download_finished(const SignedDownload::Outcome& outcome) {
    switch (outcome.kind) {
    case SignedDownload::Outcome::Kind::Failed:
        fail(QStringLiteral("download failed .."), outcome.detail);
        return;
    case SignedDownload::Outcome::Kind::Refused:
        refuse(outcome.userReason, outcome.logReason, outcome.detail);
        return;
    case SignedDownload::Outcome::Kind::Trusted:
        show_label(tr("正在解压安装 ...."));
        // The row is the timer's context object, so the unzip call is tied to this row's lifetime.
        QTimer::singleShot(kUnzipDelayMs, this, &PluginItem::slot_unzip);
        return;
    }
}

void PluginItem::slot_unzip() {
    QString why;
    const QString folder =
        m_services.common ? QString::fromStdString(m_services.common->getAppPluginPath()) : QString();
    // When no plug-in folder is known, extraction is skipped and the install counts as refused,
    // with an empty reason inside the text. The row's folder is handed to the extractor along with
    // the archive at m_localPath.
    if (!folder.isEmpty() && extractZip(m_localPath, folder, &why, m_folder)) {
        m_state = tr("安装成功，重启生效");
        // This archive passed the signed store check, so its folder is recorded as not
        // user-trusted and the table stops marking it as such.
        StoreTrust::setUserTrusted(m_services.config, m_folder, false);
    } else {
        // A refused archive is a failed installation, not a success to be found out at restart.
        m_state = tr("安装被拒绝：%1").arg(tr("插件包内容不合规（%1）").arg(why));
        if (ILog* log = m_services.log) {
            log->log((QLatin1String(kRefusedLog) + QStringLiteral("unzip failed (") + m_localPath +
                      QStringLiteral("): ") + why)
                         .toUtf8()
                         .constData());
        }
    }
    // The result text appears after kShowStateDelayMs, but the flag is released at once, so
    // another row may start installing before the text shows.
    QTimer::singleShot(kShowStateDelayMs, this, &PluginItem::slot_show_state);
    g_installAllowed = true;
}

void PluginItem::slot_show_state() {
    show_label(m_state);
}
