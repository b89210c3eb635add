/*
 * Builds the new-version dialog in code and fills its text from the common service's global
 * variables. On the update button it runs one SignedDownload of DOWNLOAD_URL into a temp
 * subfolder. The finished signal feeds on_package, which either hands the verified package to the
 * startUpgrader callback or writes a reason into the state label and the log. m_download is
 * non-null only while a download runs, and that is what turns away a second click. The remind box
 * is written to the config on each click.
 */
#include "UpdateWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVariant>

#include <QDir>
#include <QUrl>

#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "StoreTrust.h"
#include "TZMain.h"

namespace {

constexpr const char* kRemindKey = "UPDATEWIDGET/cb_remind";

}  // namespace

UpdateWidget::UpdateWidget(const StoreServices& services, std::function<bool()> canStart,
                           std::function<bool(const QString& package)> startUpgrader)
    : QWidget(nullptr),
      m_services(services),
      m_config(services.config),
      m_canStart(std::move(canStart)),
      m_startUpgrader(std::move(startUpgrader)) {
    setup_form();
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // A missing key reads as a null QVariant and leaves the box unchecked. Without a config it is
    // unchecked too.
    const QVariant remind = m_config ? m_config->read(kRemindKey) : QVariant();
    m_remind->setChecked(!remind.isNull() && remind.toBool());
    // Must follow setup_form. The on_<object>_<signal> slots are connected by object name, so
    // pb_update, pb_cancel and cb_remind must already exist with those names.
    QMetaObject::connectSlotsByName(this);
}

void UpdateWidget::setup_form() {
    setObjectName(QStringLiteral("UpdateWidget"));
    resize(440, 340);
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setText(tr("<html><head/><body><p align=\"center\"><span style=\" font-size:10pt; "
                      "font-weight:600;\">好消息！！最新版本已经发布！！</span></p></body></html>"));
    grid->addWidget(label, 0, 0);
    m_info = new QPlainTextEdit(this);
    m_info->setObjectName(QStringLiteral("pt_info"));
    m_info->setReadOnly(true);
    grid->addWidget(m_info, 1, 0);
    m_remind = new QCheckBox(tr("不再提醒"), this);
    m_remind->setObjectName(QStringLiteral("cb_remind"));
    grid->addWidget(m_remind, 2, 0);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lb_state"));
    m_state->setWordWrap(true);
    // The state line takes row 4, below the buttons added later in row 3.
    grid->addWidget(m_state, 4, 0);
    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* update = new QPushButton(tr("升级"), this);
    update->setObjectName(QStringLiteral("pb_update"));
    buttons->addWidget(update);
    auto* cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("pb_cancel"));
    buttons->addWidget(cancel);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttons, 3, 0);
    setWindowTitle(tr("升级"));
    setWindowIcon(QIcon(QStringLiteral(":/images/logo24.png")));
}

bool UpdateWidget::isNewer(const QVariant& announced) {
    return !announced.isNull() && QLatin1String(TZMain::kAppVersion) < announced.toString();
}

QString UpdateWidget::releaseText(ICommon* common) {
    // common is dereferenced without a check, so releaseText needs a non-null service.
    const auto value = [common](const char* name) { return common->globalVar(name).toString(); };
    QString text;
    text += tr("------------------------------------------");
    text += tr("\n                新版本信息               ");
    text += tr("------------------------------------------\n");
    text += tr("> 新 版 本:  %1\n").arg(value("NEW_VERSION"));
    text += tr("> 发布时间:  %1\n").arg(value("UPDATE_TIME"));
    text += tr("> 下载地址:  %1\n").arg(value("DOWNLOAD_URL"));
    text += tr("> 功能描述:  %1\n").arg(value("UPDATE_NOTE"));
    return text;
}

void UpdateWidget::showRelease(ICommon* common) {
    m_info->setPlainText(releaseText(common));
    // setWindowFlags hides a visible widget, so show() must come after it. The Sheet flag is added
    // again on each call.
    setWindowFlags(windowFlags() | Qt::Sheet);
    show();
    activateWindow();
}

void UpdateWidget::on_cb_remind_clicked(bool checked) {
    // Written at once: the version check of this run and the next reads it.
    if (m_config)
        m_config->write(kRemindKey, checked);
}

void UpdateWidget::on_pb_cancel_clicked() {
    close();
}

QString UpdateWidget::stateText() const {
    return m_state->text();
}

void UpdateWidget::on_pb_update_clicked() {
    // When the upgrader may not start (already running, nothing to upgrade) or a download is
    // under way, the dialog simply stays open.
    if (m_download || (m_canStart && !m_canStart()))
        return;
    ICommon* common = m_services.common;
    // Without a common service the URL stays empty and the request ends as a refusal below.
    const QString url = common ? common->globalVar("DOWNLOAD_URL").toString() : QString();
    QString fileName = QUrl(url).fileName();
    if (fileName.isEmpty() || fileName == QLatin1String(".."))
        fileName = QStringLiteral("upgrade-package");
    // Where the upgrader leaves its files; the next start clears it (Upgrader::relocate).
    const QString folder = common ? QString::fromStdString(common->getTempPath()) +
                                        QStringLiteral("/Kestrova")
                                  : QString();
    // Goes through on_package without any download, so the state line and the log read as they do
    // for a signature refusal. The empty package path is not used on this branch.
    if (url.isEmpty() || folder.isEmpty() || !QDir().mkpath(folder)) {
        on_package({SignedDownload::Outcome::Kind::Refused, tr("没有可验证的升级包"),
                    QStringLiteral("no package"), QStringLiteral("no download address")},
                   QString());
        return;
    }
    const QString package = folder + QLatin1Char('/') + fileName;
    m_state->setText(tr("正在下载升级包 ...."));
    // Parented to the dialog, so it dies with it. The handler clears m_download before on_package
    // so a later click can start again. deleteLater waits until the emitting call has returned.
    m_download = new SignedDownload(m_services.http, this);
    connect(m_download, &SignedDownload::finished, this,
            [this, package](const SignedDownload::Outcome& outcome) {
                m_download->deleteLater();
                m_download = nullptr;
                on_package(outcome, package);
            });
    // The empty hash skips the SHA-256 step, so trust rests on the signature alone. The keys are
    // loaded afresh for each download.
    m_download->start(url, package, kMaxPackageBytes, QString(), StoreTrust::keys(common));
}

void UpdateWidget::on_package(const SignedDownload::Outcome& outcome, const QString& package) {
    if (outcome.kind == SignedDownload::Outcome::Kind::Trusted) {
        m_state->setText(tr("升级包已验证"));
        // With no callback the "verified" text simply stays. A false return replaces it.
        if (m_startUpgrader && !m_startUpgrader(package))
            m_state->setText(tr("升级程序未能启动"));
        return;
    }
    // Failed carries no user reason, so only Refused shows one. Both kinds are logged with their
    // log reason and detail.
    const bool refused = outcome.kind == SignedDownload::Outcome::Kind::Refused;
    m_state->setText(refused ? tr("升级被拒绝：%1").arg(outcome.userReason)
                             : tr("升级包下载失败"));
    if (ILog* log = m_services.log) {
        log->log((QStringLiteral("upgrade refused: ") + outcome.logReason + QStringLiteral(": ") +
                  outcome.detail)
                     .toUtf8()
                     .constData());
    }
}
