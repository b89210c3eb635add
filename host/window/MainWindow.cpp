#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGraphicsView>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "AboutWidget.h"
#include "DesktopNotifier.h"
#include "HostMessageBox.h"
#include "ICommon.h"
#include "IConfig.h"
#include "IHttpManager.h"
#include "ILog.h"
#include "ISkinManager.h"
#include "PluginMenu.h"
#include "PromptBox.h"
#include "TZMain.h"
#include "TZManager.h"
#include "TZNotification.h"
#include "UpdateWidget.h"
#include "Upgrader.h"
#include "VendorInfo.h"

namespace {

// A minimised window goes to the tray this much later, so the minimise itself is seen.
constexpr int kTrayDelayMs = 100;
// The missing-microphone box waits for the audio devices to settle.
constexpr int kMicNotFoundDelayMs = 3000;
// Between the exit sequence and leaving the event loop, so pending settings reach the file.
constexpr int kExitDelayMs = 500;

}  // namespace

MainWindow::MainWindow(QWidget* parent, TZMain* host)
    : QMainWindow(parent), m_host(host ? host : TZMain::instance()) {
    setup_form();
    m_host->setMainWindow(this);
    // The store asks for its services when first used: the HTTP client and the log sink are
    // complete only once the plug-ins have started.
    m_pluginMenu = new PluginMenu(m_host->m_config, [this]() { return store_services(); });
    m_host->start_plugins();
    tell_skipped_plugins();
    Upgrader::relocate(m_host->m_common);
    m_notifier = new DesktopNotifier(m_host->m_log, this);
    build_menus();
    place_plugin_widgets();
    setWindowTitle(QStringLiteral("Kestrova"));
    setWindowIcon(QIcon(QStringLiteral(":/images/logo24.png")));
    place_first_geometry();

    TZNotification* relay = TZNotification::instance();
    connect(relay, &TZNotification::find_new_version, this, &MainWindow::showUpdateWiget);
    for (const char* msg : {"REPORT_VERSION", "CHECK_VERSION", "GET_PLUGIN_LIST", "GET_DANMU_PLAT"})
        m_host->send_msg("KSNetWork", msg, nullptr);
    connect(relay, &TZNotification::hook_freq_error, this, &MainWindow::slot_showFreqError);
    connect(relay, &TZNotification::mic_not_found, this, &MainWindow::slot_micNotFound);
    connect(relay, &TZNotification::sg_encode_error, this, &MainWindow::slot_encodeError);
    connect(relay, &TZNotification::sg_recording_ended, m_notifier,
            &DesktopNotifier::recording_ended);
}

void MainWindow::setup_form() {
    setObjectName(QStringLiteral("MainWindow"));
    resize(785, 423);
    setMinimumSize(0, 0);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    central->setStyleSheet(QStringLiteral("QWidget#centralWidget{\nbackground:rgb(255, 255, 255);\n}"));
    setCentralWidget(central);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(status);
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setGeometry(QRect(0, 0, 784, 22));
    bar->setMouseTracking(true);
    bar->setAcceptDrops(false);
    bar->setLayoutDirection(Qt::LeftToRight);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("/* menu bar */"));
    bar->setDefaultUp(false);
    bar->setNativeMenuBar(false);
    setMenuBar(bar);
    setWindowTitle(QStringLiteral("MainWindow"));
    QMetaObject::connectSlotsByName(this);
}

void MainWindow::build_menus() {
    QMenuBar* bar = menuBar();

    QAction* setting = bar->addAction(tr("&设置(S)"));
    setting->setStatusTip(tr("相关参数设置."));
    connect(setting, &QAction::triggered, this, &MainWindow::showSettingWidget);

    bar->addMenu(m_pluginMenu);

    QMenu* view = bar->addMenu(tr("&视窗(W)"));
    m_miniAction = view->addAction(tr("&精简显示"));
    m_miniAction->setCheckable(true);
    connect(m_miniAction, &QAction::triggered, this, &MainWindow::slot_showMini);
    m_normalAction = view->addAction(tr("&正常显示"));
    m_normalAction->setCheckable(true);
    m_normalAction->setChecked(true);
    connect(m_normalAction, &QAction::triggered, this, &MainWindow::slot_showWindow);
    view->addSeparator();
    QAction* notices = view->addAction(tr("录制结束时通知"));
    notices->setObjectName(QStringLiteral("notificationsAction"));
    notices->setCheckable(true);
    const QVariant noticesOn = m_host->m_config->read(DesktopNotifier::kSettingKey);
    notices->setChecked(noticesOn.isNull() || noticesOn.toBool());
    m_notifier->setEnabled(notices->isChecked());
    connect(notices, &QAction::toggled, this, [this](bool on) {
        m_notifier->setEnabled(on);
        m_host->m_config->write(DesktopNotifier::kSettingKey, on);
    });

    QMenu* help = bar->addMenu(tr("&帮助(H)"));
    QAction* about = help->addAction(tr("&关于"));
    about->setStatusTip(tr("关于."));
    connect(about, &QAction::triggered, this, &MainWindow::showAboutWidget);
    QAction* log = help->addAction(tr("日志"));
    log->setStatusTip(tr("日志."));
    connect(log, &QAction::triggered, this, &MainWindow::showLog);
    QAction* update = help->addAction(tr("&最新版本检查"));
    update->setStatusTip(tr("最新版本检查."));
    connect(update, &QAction::triggered, this, &MainWindow::showUpdateWiget);
}

void MainWindow::place_plugin_widgets() {
    TZManager* manager = m_host->manager();
    // The form's placeholder goes; the preview view takes its place.
    setCentralWidget(manager->get_view());

    statusBar()->addPermanentWidget(manager->get_widget_plugin(QStringLiteral("KSStateBar")), 0);

    QToolBar* tools = addToolBar(tr("控制栏"));
    tools->addWidget(manager->get_widget_plugin(QStringLiteral("KSControlBar")));
    tools->setMovable(false);
}

void MainWindow::place_first_geometry() {
    const QRect screen = m_host->m_common->screenRect();
    const double w = screen.width();
    const double h = screen.height();
    setGeometry(static_cast<int>(w * 0.2), static_cast<int>(h * (1.0 / 6.0)),
                static_cast<int>(w * 0.6), static_cast<int>(h * (2.0 / 3.0)));
}

ISkin* MainWindow::own_skin() {
    ISkinManager* skins = m_host->manager()->get_skin_manager();
    return skins ? skins->get_skin(objectName()) : nullptr;
}

void MainWindow::setTrayIcon(QSystemTrayIcon* icon) {
    m_sysTray = icon;
}

void MainWindow::initPluginMenu(QList<IPlugin*>* plugins) {
    if (plugins)
        m_pluginMenu->setPlugins(*plugins);
}

bool MainWindow::trayIconShown() const {
    return m_sysTray && m_sysTray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::read_mini_state() {
    watch_skin_window();
    const QVariant value = m_host->m_config->read("MiniMode");
    if (value.isNull()) {
        KS_LOG(m_host->m_log, "INFOR", "MiniMode is in config file ...");
        return;
    }
    const bool mini = value.toBool();
    KS_LOG(m_host->m_log, "INFOR", "MiniMode is %d", mini ? 1 : 0);
    if (mini) {
        KS_LOG(m_host->m_log, "INFOR", "change to mini mode.");
        slot_showMini(true);
    }
}

void MainWindow::slot_showMiniMode(bool mini) {
    if (mini == m_isMini)
        return;
    ISkin* skin = own_skin();
    if (!skin)
        return;
    QWidget* outer = skin->widget_item();
    if (mini) {
        centralWidget()->hide();
        skin->setDragAble(false);
        skin->hideMaxBtn(true);
        m_windowGeometry = outer->geometry();
        const QRect desk = m_host->m_common->deskRect();
        outer->setFixedSize(kMiniWidth, kMiniHeight);
        outer->setGeometry(desk.width() - kMiniWidth, desk.height() - kMiniHeight, kMiniWidth,
                           kMiniHeight);
        m_host->send_msg("KSControlBar", "STOP_PREVIEW", nullptr);
        m_host->send_msg("KSControlBar", "SHOW_MINIMODE", nullptr);
        fit_mini_height(true);
        m_isMini = true;
    } else {
        centralWidget()->show();
        skin->setDragAble(true);
        skin->hideMaxBtn(false);
        outer->setMaximumSize(10000, 10000);
        outer->setMinimumSize(0, 0);
        outer->setGeometry(m_windowGeometry);
        fit_mini_height(false);
        m_isMini = false;
        m_host->send_msg("KSControlBar", "SHOW_WINDOWMODE", nullptr);
    }
    m_host->m_config->write("MiniMode", m_isMini);
}

void MainWindow::fit_mini_height(bool mini) {
    // 198 pixels leave the window 150 below the skin's title and shadow; the menu, the control
    // bar and the status bar need more with the tool bar's frame and item margins, and the status
    // bar then covered the control bar's bottom or was pushed past the window's edge. In mini
    // mode the tool bar goes without them (a style sheet, because the tool bar sets its layout's
    // margins again at every style change).
    if (QToolBar* tools = findChild<QToolBar*>())
        tools->setStyleSheet(mini ? QStringLiteral("QToolBar { border: 0px; padding: 0px; }")
                                  : QString());
    if (mini)
        QTimer::singleShot(0, this, &MainWindow::grow_mini_to_fit);
}

void MainWindow::grow_mini_to_fit() {
    // Where the texts' font is taller (Chinese) even that is not enough: the window grows until
    // the status bar fits. Run whenever the window's layout changes (style sheets, fonts).
    ISkin* skin = m_isMini ? own_skin() : nullptr;
    if (!skin || !isVisible())
        return;
    QWidget* outer = skin->widget_item();
    const int needed = outer->height() - height() + minimumSizeHint().height();
    if (needed <= outer->height())
        return;
    const QRect desk = m_host->m_common->deskRect();
    outer->setFixedSize(kMiniWidth, needed);
    outer->move(desk.width() - kMiniWidth, desk.height() - needed);
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest && m_isMini)
        grow_mini_to_fit();
    return handled;
}

void MainWindow::slot_showMiniMode() {
    slot_showMiniMode(true);
}

void MainWindow::slot_showMini(bool checked) {
    if (!checked) {
        // The active mode's entry cannot be unticked.
        m_miniAction->setChecked(true);
        return;
    }
    m_normalAction->setChecked(false);
    m_miniAction->setChecked(true);
    slot_showMiniMode(true);
}

void MainWindow::slot_showWindow(bool checked) {
    if (!checked) {
        m_normalAction->setChecked(true);
        return;
    }
    m_miniAction->setChecked(false);
    m_normalAction->setChecked(true);
    slot_showMiniMode(false);
}

void MainWindow::showSettingWidget() {
    if (!m_settingSkin) {
        ISkinManager* skins = m_host->manager()->get_skin_manager();
        QWidget* settings = m_host->manager()->get_widget_plugin(QStringLiteral("KSSettingWidget"));
        if (!skins)
            return;
        m_settingSkin = skins->skin_widget(settings);
        if (!m_settingSkin)
            return;
    }
    m_settingSkin->hideMaxBtn(true);
    m_settingSkin->hide();
    m_settingSkin->show();
}

void MainWindow::showAboutWidget() {
    if (!m_aboutWidget) {
        m_aboutWidget = new AboutWidget();
        if (ISkinManager* skins = m_host->manager()->get_skin_manager())
            m_aboutSkin = skins->skin_widget(m_aboutWidget);
    }
    if (!m_aboutSkin) {
        m_aboutWidget->hide();
        m_aboutWidget->show();
        return;
    }
    m_aboutSkin->hideMaxBtn(true);
    m_aboutSkin->setDragAble(false);
    m_aboutSkin->hide();
    m_aboutSkin->show();
}

void MainWindow::showLog() {
    ILogManager* logs = m_host->log_manager();
    const char* file = logs ? logs->logFile() : nullptr;
    if (file && *file)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(file)));
}

void MainWindow::showUpdateWiget() {
    ICommon* common = m_host->m_common;
    if (UpdateWidget::isNewer(common->globalVar("NEW_VERSION"))) {
        if (!m_updateWidget)
            m_updateWidget = new UpdateWidget(
                store_services(), [this] { return Upgrader::can_start(m_host->m_common); },
                [this](const QString& package) { return startUpgrader(package); });
        m_updateWidget->showRelease(common);
        return;
    }
    const QString advert =
        tr("当前已是最新版本。<br/>需要更多功能？<a href=\"%1\">了解 Kestrova 扩展版</a>")
            .arg(QString::fromUtf8(VendorInfo::kProEdition));
    if (PromptBox::ask({QString::fromUtf8(HostMessageBox::kCaption), advert, tr("前往官网"),
                        tr("取消")}))
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(VendorInfo::kWebSite)));
}

StoreServices MainWindow::store_services() {
    StoreServices services;
    services.common = m_host->m_common;
    services.config = m_host->m_config;
    services.log = m_host->m_log;
    // Looked up without the start-up check: a missing client leaves the store unable to
    // download, it must not end the program.
    services.http = dynamic_cast<IHttpManager*>(
        m_host->manager()->plugins().value(QStringLiteral("TZHttp"), nullptr));
    services.skins = m_host->manager()->get_skin_manager();
    return services;
}

void MainWindow::tell_skipped_plugins() {
    QStringList names;
    for (const TZManager::SkippedPlugin& skipped : m_host->manager()->skipped_plugins())
        names << skipped.name;
    if (names.isEmpty())
        return;
    const QString text =
        tr("以下插件与本程序的插件接口版本不符，未加载：%1").arg(names.join(QStringLiteral(", ")));
    // After start-up, from the event loop: the box must not hold the window's construction.
    QTimer::singleShot(0, this, [text] { HostMessageBox::information(text); });
}

void MainWindow::slot_tray() {
    close();
}

bool MainWindow::startUpgrader(const QString& package) {
    ICommon* common = m_host->m_common;
    // Only a verified package is handed on; without one nothing stops and nothing starts.
    if (package.isEmpty() || !Upgrader::can_start(common))
        return false;
    // The recording file gets its trailer before the upgrader may replace anything.
    m_host->send_msg("KSControlBar", "STOP", nullptr);
    if (!Upgrader::start(common, package))
        return false;
    slot_delay_exit();
    return true;
}

void MainWindow::slot_delay_exit() {
    // "EXIT", the close button and a closed skin window may all arrive; one sequence is enough.
    if (m_exiting)
        return;
    m_exiting = true;
    m_host->send_msg("KSControlBar", "STOP", nullptr);
    m_host->release_plugins();
    if (m_host->m_log)
        m_host->m_log->log("用户程序成功退出 .. \n\n\n");
    m_host->m_common->delayCall(kExitDelayMs, this, SLOT(slot_exit()));
}

void MainWindow::slot_exit() {
    QApplication::exit(0);
}

void MainWindow::slot_systemTrayActive(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        showNormal();
        activateWindow();
    }
}

void MainWindow::enableAero(bool) {
    // No desktop glass exists on this platform: nothing to switch.
}

void MainWindow::slot_showFreqError(int) {
    HostMessageBox::information(tr("系统声音采样异常，已经修正，请重新开始"));
}

void MainWindow::slot_micNotFound() {
    m_host->m_common->delayCall(kMicNotFoundDelayMs, this, SLOT(slot_delayCallMicNotFound()));
}

void MainWindow::slot_encodeError(QString content) {
    m_host->send_msg("TZMain", "SHOW_NORMAL", nullptr);
    HostMessageBox::information(content);
}

void MainWindow::slot_delayCallMicNotFound() {
    HostMessageBox::information(tr("未检测到录音设备 ~~"));
    m_host->send_msg("KSControlBar", "STOP", nullptr);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIconShown())
        QTimer::singleShot(kTrayDelayMs, this, &MainWindow::minimised_to_tray);
    QMainWindow::changeEvent(event);
}

void MainWindow::minimised_to_tray() {
    // Restored within the delay, or the tray went away: closing now would end the program.
    if (isMinimized() && trayIconShown())
        close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    QWidget* outer = window();
    if (trayIconShown() && outer->isMinimized()) {
        outer->hide();
        return;
    }
    slot_delay_exit();
}

void MainWindow::watch_skin_window() {
    QWidget* outer = window();
    if (outer == this || outer == m_skinWindow)
        return;
    m_skinWindow = outer;
    outer->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Closing the skin window closes the program, also when the skin has no tray icon to hand
    // the close on to its content: otherwise the program would run on with no window at all.
    if (watched == m_skinWindow && event->type() == QEvent::Close) {
        if (!(trayIconShown() && m_skinWindow->isMinimized()))
            close();
    }
    return QMainWindow::eventFilter(watched, event);
}
