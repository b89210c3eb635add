#include "LoadedPlugin.h"

#include <QLibrary>

#include "PluginFile.h"

LoadedPlugin& LoadedPlugin::get() {
    static LoadedPlugin* loaded = [] {
        auto* p = new LoadedPlugin();
        // In the program the screen item has pulled this library in long before any optional
        // plug-in loads; nothing in this test refers to it, so load it the same way by hand.
        QLibrary grips(QStringLiteral(GRIP_ITEM_BASE_SO));
        if (!grips.load())
            qWarning("cannot load the grips library: %s", qPrintable(grips.errorString()));
        QString error;
        p->object = loadPluginFile(QStringLiteral(PKS_TEXT_ITEM_SO), &error);
        if (!p->object) {
            qWarning("cannot load the plug-in: %s", qPrintable(error));
            return p;
        }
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
