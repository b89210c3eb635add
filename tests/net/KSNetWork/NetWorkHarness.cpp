#include "NetWorkHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QMutexLocker>
#include <QThread>
#include <cstdarg>
#include <cstdio>

#include "ICommon.h"
#include "IConfig.h"
#include "IHttpManager.h"

const char* const kPublishedNames[] = {"NEW_VERSION", "UPDATE_TIME", "UPDATE_NOTE", "DOWNLOAD_URL",
                                       "UPDATE_DIFF", "PLUGIN_LIST", "TanPinString"};
const int kPublishedCount = int(sizeof(kPublishedNames) / sizeof(kPublishedNames[0]));

namespace {

QString vformat(const char* fmt, va_list args) {
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    return QString::fromUtf8(buffer);
}

IBase* loadPlugin(const QString& relative) {
    auto* library = new QLibrary(qEnvironmentVariable("KESTROVA_APP_DIR") + QLatin1Char('/') +
                                 relative);  // kept loaded for the whole process
    if (!library->load()) {
        ADD_FAILURE() << library->errorString().toStdString();
        return nullptr;
    }
    auto factory = reinterpret_cast<GetPluginObjectFn>(library->resolve("get_plugin_object"));
    return factory != nullptr ? factory() : nullptr;
}

}  // namespace

int LineLog::log(const char* text) {
    QMutexLocker lock(&m_mutex);
    m_lines.append(QString::fromUtf8(text));
    return 1;
}

int LineLog::log_f(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const QString text = vformat(fmt, args);
    va_end(args);
    QMutexLocker lock(&m_mutex);
    m_lines.append(text);
    return 1;
}

int LineLog::log_l(const char* level, const char*, const char*, int, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const QString text = vformat(fmt, args);
    va_end(args);
    QMutexLocker lock(&m_mutex);
    m_lines.append(QString::fromUtf8(level) + QLatin1Char(' ') + text);
    return 1;
}

QStringList LineLog::lines() const {
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

int LineLog::count(const QString& part) const {
    int n = 0;
    for (const QString& line : lines()) {
        if (line.contains(part))
            ++n;
    }
    return n;
}

int RecordingHost::send_msg(const char* target, const char* msg, void*) {
    QMutexLocker lock(&m_mutex);
    m_sent.append(QString::fromUtf8(target) + QLatin1Char(' ') + QString::fromUtf8(msg));
    return 1;
}

QStringList RecordingHost::sent() const {
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

void NetWorkTest::SetUp() {
    m_common = dynamic_cast<ICommon*>(loadPlugin(QStringLiteral("tzbase/TZCommon.so")));
    m_config = dynamic_cast<IConfig*>(loadPlugin(QStringLiteral("tzbase/TZConfig.so")));
    m_host.m_http = dynamic_cast<IHttpManager*>(loadPlugin(QStringLiteral("tzbase/TZHttp.so")));
    m_network = loadPlugin(QStringLiteral("kestrova/KSNetWork.so"));
    ASSERT_TRUE(m_common && m_config && m_host.m_http && m_network);

    m_config->setFilePath(m_dir.filePath(QStringLiteral("Kestrova3.5.6.ini")).toUtf8().constData());
    for (int i = 0; i < kPublishedCount; ++i)
        m_common->setGlobalVar(kPublishedNames[i], QVariant());
    m_common->setGlobalVar("APP_NAME", QStringLiteral("Kestrova"));
    m_common->setGlobalVar("APP_VERSION", QString::fromLatin1(kVersion));
    m_network->m_host = &m_host;
    m_network->m_log = &m_log;
    m_network->m_config = m_config;
    m_network->m_common = m_common;

    QString error;
    ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
    point_at(m_server.base_url());
}

void NetWorkTest::TearDown() {
    // The next test's client must not write through this test's log or host.
    if (m_network != nullptr) {
        m_network->m_host = nullptr;
        m_network->m_log = nullptr;
    }
}

void NetWorkTest::point_at(const QString& hostAddr) {
    m_common->setGlobalVar("HOST_ADDR", hostAddr);
    m_network->init();
}

int NetWorkTest::send(const char* msg, void* payload) {
    return m_network->recv_msg(msg, payload);
}

bool NetWorkTest::wait_finished(const char* what, int count) {
    const QString line = QString::fromLatin1(what) + QStringLiteral(" finished");
    QDeadlineTimer deadline(30000);
    while (m_log.count(line) < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

QVariant NetWorkTest::global(const char* name) const {
    return m_common->globalVar(name);
}
