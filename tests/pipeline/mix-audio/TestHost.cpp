/*
 * Stands in for the host and loads the service plug-ins for the mixer tests. send_msg records
 * every message with its payload decoded by message name, under a mutex so source threads can send
 * while the test reads; sent hands back matching copies and clear empties the log between phases.
 * common() and config() each load their plug-in with dlopen on first call and cache the pointer
 * for the rest of the process.
 */
#include "TestHost.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <QMutexLocker>
#include <cstdlib>
#include <cstring>

#include "ICommon.h"
#include "IConfig.h"

int TestHost::send_msg(const char* target, const char* msg, void* payload) {
    double value = 0;
    // Only these messages carry a payload read here: a double for the voice updates and an int for
    // HOOK_FREQ_ERROR; any other message is logged with value 0.
    if (payload && (!strcmp(msg, "UPDATE_MIC_VOICE") || !strcmp(msg, "UPDATE_SYS_VOICE")))
        value = *static_cast<double*>(payload);
    else if (payload && !strcmp(msg, "HOOK_FREQ_ERROR"))
        value = *static_cast<int*>(payload);
    QMutexLocker lock(&m_mutex);
    m_sent.append({QString::fromUtf8(target), QString::fromUtf8(msg), value});
    return 1;
}

QList<TestHost::Sent> TestHost::sent(const QString& message) {
    QMutexLocker lock(&m_mutex);
    QList<Sent> matching;
    for (const Sent& s : m_sent)
        if (s.message == message)
            matching.append(s);
    return matching;
}

void TestHost::clear() {
    QMutexLocker lock(&m_mutex);
    m_sent.clear();
}

namespace {

IBase* loadPlugin(const QString& path) {
    // RTLD_NOW resolves every symbol at load time, so a plug-in with an unresolved symbol fails
    // here and yields null.
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto factory = reinterpret_cast<GetPluginObjectFn>(dlsym(handle, "get_plugin_object"));
    return factory ? factory() : nullptr;
}

}  // namespace

ICommon* TestServices::common() {
    // The lambda runs once, on first call; whatever it returns, null included, is kept for later
    // calls.
    static ICommon* common = [] {
        const QString real = QString::fromLocal8Bit(qgetenv("KESTROVA_APP_DIR")) +
                             QStringLiteral("/tzbase/TZCommon.so");
        IBase* plugin = QFileInfo::exists(real) ? loadPlugin(real) : nullptr;
        if (!plugin)
            plugin = loadPlugin(QStringLiteral(KESTROVA_FIXTURE_DIR "/FakeCommon.so"));
        // dynamic_cast gives null when the loaded object does not implement ICommon.
        return dynamic_cast<ICommon*>(plugin);
    }();
    return common;
}

IConfig* TestServices::config() {
    static IConfig* config =
        dynamic_cast<IConfig*>(loadPlugin(QStringLiteral(KESTROVA_FIXTURE_DIR "/FakeConfig.so")));
    return config;
}
