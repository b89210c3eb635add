/*
 * Loads the mixer and screen-item plug-ins and checks their interfaces, then serves and
 * initialises both and registers them on the bus. It also answers messages sent to the control
 * bar.
 */
#include "LoadedPipeline.h"

#include "ICaptureBase.h"
#include "IItem.h"

LoadedPipeline::LoadedPipeline() {
    m_mixer = dynamic_cast<ICaptureBase*>(load(QStringLiteral("kestrova/KSMixVideo.so")));
    m_item = load(QStringLiteral("ui/KSScreenItem.so"));
    // On any failed load both pointers are cleared, so loaded() is false and neither plug-in is
    // initialised or registered.
    if (!servicesLoaded() || !m_mixer || !dynamic_cast<IItem*>(m_item)) {
        addError(QStringLiteral("a plug-in did not load"));
        m_mixer = nullptr;
        m_item = nullptr;
        return;
    }
    for (IBase* plugin : {static_cast<IBase*>(m_mixer), m_item}) {
        serve(plugin);
        plugin->init();
    }
    bus().add(QStringLiteral("KSMixVideo"), m_mixer);
    bus().add(QStringLiteral("KSScreenItem"), m_item);
    // Only "START_PREVIEW" triggers an action, switching the item's preview on. Every message is
    // answered with 1.
    bus().addHandler(QStringLiteral("KSControlBar"), [this](const char* msg, void*) {
        if (qstrcmp(msg, "START_PREVIEW") == 0) {
            bool on = true;
            bus().send_msg("KSScreenItem", "SWITCH_PREVIEW", &on);
        }
        return 1;
    });
}
