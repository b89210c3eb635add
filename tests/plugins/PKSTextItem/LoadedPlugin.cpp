#include "LoadedPlugin.h"

#include <QLibrary>

LoadedPlugin& LoadedPlugin::get() {
    static LoadedPlugin* loaded = [] {
        auto* p = new LoadedPlugin();
        // In the program the screen item has pulled this library in long before any optional
        // plug-in loads; nothing in this test refers to it, so load it the same way by hand.
        QLibrary grips(QStringLiteral(GRIP_ITEM_BASE_SO));
        if (!grips.load())
            qWarning("cannot load the grips library: %s", qPrintable(grips.errorString()));
        QLibrary library(QStringLiteral(PKS_TEXT_ITEM_SO));
        auto factory = reinterpret_cast<GetPluginObjectFn>(library.resolve("get_plugin_object"));
        if (!factory) {
            qWarning("cannot load the plug-in: %s", qPrintable(library.errorString()));
            return p;
        }
        p->object = factory();
        p->plugin = dynamic_cast<IPlugin*>(p->object);
        p->item = dynamic_cast<IItem*>(p->object);
        for (const char* target : {"KSMixVideo", "TZGraphicsView"}) {
            p->bus.addHandler(QString::fromLatin1(target), [p](const char*, void* payload) {
                p->payloads.append(payload);
                return 1;
            });
        }
        if (p->plugin) {
            p->plugin->m_host = &p->bus;
            p->plugin->m_config = &p->config;
            p->plugin->init();
        }
        return p;
    }();
    return *loaded;
}
