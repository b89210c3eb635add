/*
 * Implements the host's bus participant, which is bound to a MainWindow. Construction builds the
 * plug-in manager, and its core plug-in load fills m_common and m_config before the global
 * variables and the config path are set. recv_msg requires a main window, then dispatches by
 * message name. Window commands become closures run through on_gui_thread, which runs them inline
 * on the window's thread or queues them onto it from any other thread. Error and status messages
 * go to the notification relay. setMainWindow must therefore run before the first message arrives,
 * or start-up fails.
 */
#include "TZMain.h"

#include <QByteArray>
#include <QList>
#include <QSystemTrayIcon>
#include <QThread>
#include <QVariant>

#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "IPlugin.h"
#include "ISkinManager.h"
#include "MainWindow.h"
#include "TZFatal.h"
#include "TZManager.h"
#include "TZNotification.h"

TZMain::TZMain() : m_mainWindow(nullptr), m_manager(nullptr) {
    // The manager registers this object as "TZMain" and gives it its services while loading the
    // core plug-ins. m_common and m_config are usable only after this line.
    m_manager = new TZManager(this);

    // Empty means "no vendor server": nothing leaves the machine unless the user names one.
    m_common->setGlobalVar("HOST_ADDR", QVariant(qEnvironmentVariable("KESTROVA_HOST_ADDR")));
    m_common->setGlobalVar("APP_NAME", QVariant(QString::fromLatin1(kAppName)));
    m_common->setGlobalVar("APP_VERSION", QVariant(QString::fromLatin1(kAppVersion)));

    m_config->setFilePath(config_file_path(m_common).toUtf8().constData());
}

TZMain::~TZMain() = default;

TZMain* TZMain::instance() {
    static TZMain* const main = new TZMain();
    return main;
}

QString TZMain::config_file_path(ICommon* common) {
    return QString::fromStdString(common->getAppDataPath()) +
           QStringLiteral("/%1%2.ini")
               .arg(QString::fromLatin1(kAppName), QString::fromLatin1(kAppVersion));
}

void TZMain::init() {
    if (!m_mainWindow) {
        KS_LOG(m_log, "ERROR", "main window is empty .. big error ..");
    } else if (!m_config) {
        KS_LOG(m_log, "ERROR", "config is not init .. big error ..");
    }
}

int TZMain::send_msg(const char* target, const char* msg, void* payload) {
    return m_manager->route_msg(target, msg, payload);
}

int TZMain::recv_msg(const char* msg, void* payload) {
    // This check comes before the null-name test, so even a null message sent before setMainWindow
    // stops start-up.
    if (!m_mainWindow)
        TZFatal::fail(QStringLiteral("m_mainWindow"),
                      QStringLiteral("a message reached the main object before the main window"));
    if (!msg)
        return 1;
    // QByteArray compares directly with the literals below. A QString is built only for the relay
    // calls.
    const QByteArray name(msg);
    TZNotification* relay = TZNotification::instance();
    // This is a local copy, so closures that need only the window capture the pointer rather than
    // this.
    MainWindow* window = m_mainWindow;

    // Window rows: values behind a payload are copied, since the work may run later.
    if (name == "CREATE_SYSTRAY") {
        // Only the pointer is captured, so the icon must still exist when queued work runs.
        auto* icon = static_cast<QSystemTrayIcon*>(payload);
        on_gui_thread([window, icon] { window->setTrayIcon(icon); });
    }
    if (name == "SHOW_SETTING")
        on_gui_thread([window] { window->showSettingWidget(); });
    if (name == "HIDE_MAINWINDOW") {
        // The closure captures this, not a skin, so the skin is looked up when the work runs on
        // the GUI thread, not when the message arrives.
        on_gui_thread([this] {
            if (ISkin* skin = window_skin(); skin && skin->isVisible())
                skin->hide();
        });
    }
    if (name == "SHOW_MAINWINDOW") {
        on_gui_thread([this] {
            if (ISkin* skin = window_skin(); skin && !skin->isVisible())
                skin->show();
        });
    }
    if (name == "SHOW_MIN") {
        on_gui_thread([this] {
            if (ISkin* skin = window_skin())
                skin->recv_msg("SHOW_MIN", nullptr);
        });
    }
    if (name == "SHOW_NORMAL") {
        // The skin brings the window back, then the window leaves mini mode.
        on_gui_thread([this, window] {
            if (ISkin* skin = window_skin())
                skin->recv_msg("SHOW_NORMAL", nullptr);
            window->slot_showWindow(true);
        });
    }
    if (name == "INIT_PLUGIN_MENU" && payload) {
        // start_plugins passes the address of a local list, which is gone once it returns. The
        // lambda is mutable so initPluginMenu can get a non-const pointer to the copy.
        QList<IPlugin*> plugins = *static_cast<QList<IPlugin*>*>(payload);
        on_gui_thread([window, plugins]() mutable { window->initPluginMenu(&plugins); });
    }
    if (name == "EXIT")
        on_gui_thread([window] { window->slot_delay_exit(); });

    // Error rows: the relay carries them to the GUI thread.
    if (name == "FIND_NEW_VERSION")
        relay->notify(QString::fromLatin1(name), nullptr);
    if (name == "HOOK_FREQ_ERROR") {
        // Stop the recording on the calling thread before the GUI learns of the error.
        send_msg("KSControlBar", "STOP", nullptr);
        relay->notify(QString::fromLatin1(name), payload);
    }
    if (name == "ENCODE_ERROR")
        relay->notify(QString::fromLatin1(name), payload);
    if (name == "RECORDING_ENDED")
        relay->notify(QString::fromLatin1(name), payload);
    if (name == "SWITCH_AREO" && payload) {
        // The flag is read now, on the sender's thread. A null payload skips the message.
        const bool enable = *static_cast<bool*>(payload);
        on_gui_thread([window, enable] { window->enableAero(enable); });
    }
    if (name == "MIC_NOT_FOUND")
        relay->notify(QString::fromLatin1(name), nullptr);
    return 1;
}

ISkin* TZMain::window_skin() {
    ISkinManager* skins = m_manager->get_skin_manager();
    // Returns null when no skin manager is registered. get_skin_manager does not stop start-up, so
    // a missing skin only skips the window rows that need it.
    return skins ? skins->get_skin(QStringLiteral("MainWindow")) : nullptr;
}

void TZMain::on_gui_thread(std::function<void()> work) {
    // This compares against the window's thread, which is safe only because recv_msg has already
    // checked m_mainWindow. Inline work runs before recv_msg returns. Queued work runs later, in
    // posting order.
    if (QThread::currentThread() == m_mainWindow->thread())
        work();
    else
        QMetaObject::invokeMethod(m_mainWindow, std::move(work), Qt::QueuedConnection);
}

IHttpManager* TZMain::get_http_manager() {
    return m_manager->get_http();
}

void TZMain::setMainWindow(QWidget* window) {
    // qobject_cast gives null both for a null window and for a widget of another class; the
    // message below tells the two apart.
    m_mainWindow = qobject_cast<MainWindow*>(window);
    if (!m_mainWindow)
        TZFatal::fail(QStringLiteral("m_mainWindow"),
                      window ? QStringLiteral("the main window is not a MainWindow")
                             : QStringLiteral("no main window"));
}

void TZMain::start_plugins() {
    m_manager->start_plugins();
}

void TZMain::release_plugins() {
    m_manager->release_plugins();
}

ILogManager* TZMain::log_manager() {
    return m_manager->get_log_manager();
}

TZManager* TZMain::manager() {
    return m_manager;
}
