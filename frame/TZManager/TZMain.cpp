/*
 * Sets up the host's own participant on the message bus. Constructing it builds the plug-in
 * manager, publishes the program's name, version and server address as global variables, and
 * points the configuration at a file specific to this version. Outgoing messages go through the
 * manager's registry. Incoming messages are matched by name, and the error ones are passed to the
 * notification relay. The remaining methods forward to the manager.
 */
#include "TZMain.h"

#include <QVariant>

#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "TZFatal.h"
#include "TZManager.h"
#include "TZNotification.h"

TZMain::TZMain() : m_mainWindow(nullptr), m_manager(nullptr) {
    // m_common and m_config are read just below, so they must be set by the time the manager's
    // constructor returns.
    m_manager = new TZManager(this);

    // Empty means "no vendor server": nothing leaves the machine unless the user names one.
    m_common->setGlobalVar("HOST_ADDR", QVariant(qEnvironmentVariable("KESTROVA_HOST_ADDR")));
    m_common->setGlobalVar("APP_NAME", QVariant(QString::fromLatin1(kAppName)));
    m_common->setGlobalVar("APP_VERSION", QVariant(QString::fromLatin1(kAppVersion)));

    m_config->setFilePath(config_file_path(m_common).toUtf8().constData());
}

TZMain::~TZMain() = default;

TZMain* TZMain::instance() {
    // This is a function-local static, so it is created once, on the first call, and never
    // deleted.
    static TZMain* const main = new TZMain();
    return main;
}

QString TZMain::config_file_path(ICommon* common) {
    // The name and version are joined without a separator. For example, data path "/d", name "N"
    // and version "1.0" give "/d/N1.0.ini".
    return QString::fromStdString(common->getAppDataPath()) +
           QStringLiteral("/%1%2.ini")
               .arg(QString::fromLatin1(kAppName), QString::fromLatin1(kAppVersion));
}

void TZMain::init() {
    // These checks only log, and start-up goes on regardless. The config check runs only when a
    // window is set.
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
    // A null name is ignored but still answered with 1, as every path here returns 1.
    if (!msg)
        return 1;
    const QString name = QString::fromUtf8(msg);
    TZNotification* relay = TZNotification::instance();
    if (name == QLatin1String("FIND_NEW_VERSION"))
        relay->notify(name, nullptr);
    // The name checks are separate ifs, but each name matches at most one of them.
    if (name == QLatin1String("HOOK_FREQ_ERROR")) {
        // Stop the recording on the calling thread before the GUI learns of the error.
        send_msg("KSControlBar", "STOP", nullptr);
        relay->notify(name, payload);
    }
    if (name == QLatin1String("ENCODE_ERROR"))
        relay->notify(name, payload);
    if (name == QLatin1String("MIC_NOT_FOUND"))
        relay->notify(name, nullptr);
    return 1;
}

IHttpManager* TZMain::get_http_manager() {
    return m_manager->get_http();
}

void TZMain::setMainWindow(QWidget* window) {
    if (!window)
        TZFatal::fail(QStringLiteral("m_mainWindow"), QStringLiteral("no main window"));
    m_mainWindow = window;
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
