/*
 * Records the panel's outgoing messages and loads plug-in objects from shared libraries through
 * their get_plugin_object entry point. send_msg copies only the AUDIO_DELAY payload (a double) and
 * the SWITCH_AREO payload (a bool), and only when the payload is non-null; to() filters the record
 * by target and message. The loaders give null when the library or its entry point can't be
 * resolved, or when the object is not of the asked type.
 */
#include "SettingTestDoubles.h"

#include <QLibrary>
#include <cstdlib>

#include "ICommon.h"

namespace {

IBase* loadObject(const QString& path) {
    // Kept loaded for the whole test program, as the host keeps its plug-ins.
    auto* library = new QLibrary(path);
    // resolve loads the library on demand and yields null when the file or the symbol is missing,
    // which the next line turns into a null object.
    auto factory = reinterpret_cast<GetPluginObjectFn>(library->resolve("get_plugin_object"));
    return factory ? factory() : nullptr;
}

}  // namespace

int RecordingHost::send_msg(const char* target, const char* msg, void* payload) {
    Sent entry;
    entry.target = target;
    entry.msg = msg;
    if (entry.msg == "AUDIO_DELAY" && payload)
        entry.value = *static_cast<double*>(payload);
    if (entry.msg == "SWITCH_AREO" && payload)
        entry.flag = *static_cast<bool*>(payload);
    sent.append(entry);
    // Every message is answered as handled.
    return 1;
}

QList<RecordingHost::Sent> RecordingHost::to(const char* target, const char* msg) const {
    QList<Sent> found;
    for (const Sent& entry : sent) {
        if (entry.target == target && entry.msg == msg)
            found.append(entry);
    }
    return found;
}

IConfig* loadRealConfig() {
    // Without this variable there is no built tree, so no store is loaded.
    const char* appDir = std::getenv("KESTROVA_APP_DIR");
    if (!appDir)
        return nullptr;
    return dynamic_cast<IConfig*>(
        loadObject(QString::fromUtf8(appDir) + QStringLiteral("/tzbase/TZConfig.so")));
}

ICommon* loadFixtureCommon() {
    return dynamic_cast<ICommon*>(
        loadObject(QStringLiteral(KESTROVA_FIXTURE_DIR) + QStringLiteral("/FakeCommon.so")));
}
