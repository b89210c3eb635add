/*
 * Records every message the plug-ins send, after an optional hook has had a chance to rewrite its
 * payload, and renders the payload as text chosen by the message's name; the list and the hook sit
 * behind one mutex. FixtureServices loads each fixture plug-in from KESTROVA_FIXTURE_DIR through
 * its get_plugin_object factory and casts the object to the service interface.
 */
#include "RecordingHost.h"

#include <dlfcn.h>

#include <QMutexLocker>
#include <cstring>

#include "ICommon.h"
#include "IConfig.h"

namespace {

// A null payload reads "null" before the name is looked at. Otherwise the name picks the payload's
// type: bool for the two switches, int for the two volume changes, UTF-8 text for any UPDATE_
// message. For example, SWITCH_MIC with a bool false gives "false", and an unknown message with a
// payload gives "pointer".
QString describe(const char* msg, void* payload) {
    if (!payload)
        return QStringLiteral("null");
    const QByteArray name(msg);
    if (name == "SWITCH_MIC" || name == "SWITCH_SYS")
        return *static_cast<bool*>(payload) ? QStringLiteral("true") : QStringLiteral("false");
    if (name == "MIC_VALUE_CHANGE" || name == "SYS_VALUE_CHANGE")
        return QString::number(*static_cast<int*>(payload));
    if (name.startsWith("UPDATE_"))
        return QString::fromUtf8(static_cast<const char*>(payload));
    return QStringLiteral("pointer");
}

// Returns null when the library will not load or has no factory. The handle is never closed, so
// the returned object stays usable for the rest of the process.
IBase* loadFixture(const char* file) {
    const QByteArray path = QByteArray(KESTROVA_FIXTURE_DIR "/") + file;
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto factory = reinterpret_cast<GetPluginObjectFn>(dlsym(handle, "get_plugin_object"));
    return factory ? factory() : nullptr;
}

}  // namespace

int RecordingHost::send_msg(const char* target, const char* msg, void* payload) {
    // The hook is copied under the lock and called outside it, so a hook may call setHook or sent
    // without deadlocking on m_mutex.
    Hook hook;
    {
        QMutexLocker lock(&m_mutex);
        hook = m_hook;
    }
    if (hook)
        hook(target, msg, payload);
    // The payload is described only after the hook ran, so the record shows the value the hook
    // left, not the one the sender passed.
    const Sent sent{QString::fromUtf8(target), QString::fromUtf8(msg), describe(msg, payload)};
    QMutexLocker lock(&m_mutex);
    m_sent.append(sent);
    // Every message reports 1 to its sender, whatever it was.
    return 1;
}

void RecordingHost::setHook(Hook hook) {
    QMutexLocker lock(&m_mutex);
    m_hook = std::move(hook);
}

QList<RecordingHost::Sent> RecordingHost::sent() {
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

QStringList RecordingHost::lines() {
    QStringList lines;
    for (const Sent& s : sent())
        lines << s.target + QLatin1Char(' ') + s.message + QLatin1Char(' ') + s.payload;
    return lines;
}

void RecordingHost::clear() {
    QMutexLocker lock(&m_mutex);
    m_sent.clear();
}

ICommon* FixtureServices::common() {
    // A function-local static is initialised once, on the first call, with thread-safe
    // initialisation by C++ rules; a failed load stays null for every later call.
    static ICommon* common = dynamic_cast<ICommon*>(loadFixture("FakeCommon.so"));
    return common;
}

IConfig* FixtureServices::config() {
    static IConfig* config = dynamic_cast<IConfig*>(loadFixture("FakeConfig.so"));
    return config;
}
