/*
 * Sets up each client test. It loads the shared plug-ins and points the configuration at a file in
 * the per-test temporary folder. It clears every name the client may publish, sets the application
 * name and version, and wires the client to the test's host, log, configuration and common
 * plug-in. Last, it starts the vendor server and initialises the client against it. The helpers
 * pass messages straight to the client's recv_msg and wait on counts of "finished" log lines.
 */
#include "NetWorkHarness.h"

#include "WaitUntil.h"

#include "ICommon.h"
#include "IConfig.h"
#include "IHttpManager.h"
#include "PluginFile.h"

const char* const kPublishedNames[] = {"NEW_VERSION", "UPDATE_TIME", "UPDATE_NOTE", "DOWNLOAD_URL",
                                       "UPDATE_DIFF", "PLUGIN_LIST", "TanPinString"};
// Derived from the array, so adding a name updates the count; there are seven now.
const int kPublishedCount = int(sizeof(kPublishedNames) / sizeof(kPublishedNames[0]));

namespace {

IBase* loadPlugin(const QString& relative) {
    QString error;
    IBase* plugin = loadAppPlugin(relative, &error);
    // A failed load is recorded but not fatal here; the ASSERT after all loads stops the test.
    if (!plugin)
        ADD_FAILURE() << error.toStdString();
    return plugin;
}

}  // namespace

void NetWorkTest::SetUp() {
    m_common = dynamic_cast<ICommon*>(loadPlugin(QStringLiteral("tzbase/TZCommon.so")));
    m_config = dynamic_cast<IConfig*>(loadPlugin(QStringLiteral("tzbase/TZConfig.so")));
    m_host.setHttpManager(
        dynamic_cast<IHttpManager*>(loadPlugin(QStringLiteral("tzbase/TZHttp.so"))));
    m_host.setDefaultAnswer(1);
    m_network = loadPlugin(QStringLiteral("kestrova/KSNetWork.so"));
    ASSERT_TRUE(m_common && m_config && m_host.get_http_manager() && m_network);

    m_config->setFilePath(m_dir.filePath(QStringLiteral("Kestrova3.5.6.ini")).toUtf8().constData());
    // The plug-ins persist across tests, so values an earlier test published are cleared before
    // this one starts.
    for (int i = 0; i < kPublishedCount; ++i)
        m_common->setGlobalVar(kPublishedNames[i], QVariant());
    m_common->setGlobalVar("APP_NAME", QStringLiteral("Kestrova"));
    m_common->setGlobalVar("APP_VERSION", QString::fromLatin1(kVersion));
    m_network->m_host = &m_host;
    m_network->m_log = &m_log;
    m_network->m_config = m_config;
    m_network->m_common = m_common;

    QString error;
    // The server starts only once the client is wired; point_at then initialises the client with
    // its URL.
    ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
    point_at(m_server.base_url());
}

void NetWorkTest::TearDown() {
    // The next test's client must not write through this test's log or host.
    if (m_network != nullptr) {
        // The client plug-in outlives this fixture's log and host, so its pointers to them are
        // dropped.
        m_network->m_host = nullptr;
        m_network->m_log = nullptr;
    }
}

void NetWorkTest::point_at(const QString& hostAddr) {
    m_common->setGlobalVar("HOST_ADDR", hostAddr);
    // HOST_ADDR is set before init, so the initialisation reads the new address.
    m_network->init();
}

int NetWorkTest::send(const char* msg, void* payload) {
    return m_network->recv_msg(msg, payload);
}

bool NetWorkTest::wait_finished(const char* what, int count) {
    const QString line = QString::fromLatin1(what) + QStringLiteral(" finished");
    // With count, a test can wait for the nth completion of a request that earlier cases already
    // finished.
    return waitUntil([&] { return m_log.count(line) >= count; });
}

QVariant NetWorkTest::global(const char* name) const {
    return m_common->globalVar(name);
}
