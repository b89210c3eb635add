#include "LoadedPipeline.h"

#include <dlfcn.h>

#include "ICaptureBase.h"
#include "ICommon.h"
#include "IItem.h"

IBase* LoadedPipeline::load(const QString& relativePath) {
    const QByteArray path = qgetenv("KESTROVA_APP_DIR") + '/' + relativePath.toUtf8();
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_error += QString::fromUtf8(dlerror()) + '\n';
        return nullptr;
    }
    auto factory = reinterpret_cast<GetPluginObjectFn>(dlsym(handle, "get_plugin_object"));
    return factory ? factory() : nullptr;
}

LoadedPipeline::LoadedPipeline() {
    auto* realCommon = dynamic_cast<ICommon*>(load("tzbase/TZCommon.so"));
    m_mixer = dynamic_cast<ICaptureBase*>(load("kestrova/KSMixVideo.so"));
    m_item = load("ui/KSScreenItem.so");
    if (!realCommon || !m_mixer || !dynamic_cast<IItem*>(m_item)) {
        m_error += "a plug-in did not load";
        m_mixer = nullptr;
        m_item = nullptr;
        return;
    }
    // The plug-ins keep this pointer for good; so does the process.
    m_common = new TestCommon(realCommon);
    for (IBase* plugin : {static_cast<IBase*>(m_mixer), m_item}) {
        plugin->m_host = &m_bus;
        plugin->m_common = m_common;
        plugin->m_log = &m_log;
        plugin->m_config = &m_config;
        plugin->init();
    }
    m_bus.add("KSMixVideo", m_mixer);
    m_bus.add("KSScreenItem", m_item);
    m_bus.addHandler("KSControlBar", [this](const char* msg, void*) {
        if (qstrcmp(msg, "START_PREVIEW") == 0) {
            bool on = true;
            m_bus.send_msg("KSScreenItem", "SWITCH_PREVIEW", &on);
        }
        return 1;
    });
}
