// Loads TZConfig.so the way the host does: resolve the factory, cast to the interface.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QString>
#include <cstdlib>

#include "IConfig.h"
#include "ILog.h"

namespace {

IBase* loadPluginObject() {
    const char* appDir = std::getenv("KESTROVA_APP_DIR");
    if (!appDir)
        return nullptr;
    // Static, so the library stays loaded between calls and the factory comes from the same load
    // each time; the path is KESTROVA_APP_DIR/tzbase/TZConfig.so.
    static QLibrary library(QString::fromUtf8(appDir) + "/tzbase/TZConfig.so");
    auto factory = reinterpret_cast<GetPluginObjectFn>(library.resolve("get_plugin_object"));
    return factory ? factory() : nullptr;
}

TEST(ConfigPluginTest, FactoryGivesOneStoreReachableThroughTheInterface) {
    IBase* first = loadPluginObject();
    ASSERT_NE(first, nullptr) << "KESTROVA_APP_DIR must point at the built tree";
    EXPECT_EQ(loadPluginObject(), first);

    auto* config = dynamic_cast<IConfig*>(first);
    ASSERT_NE(config, nullptr);
    // The object is a store only, not a logger, and WRITE_CFG draws no answer.
    EXPECT_EQ(dynamic_cast<ILog*>(first), nullptr);
    EXPECT_EQ(first->recv_msg("WRITE_CFG", nullptr), 0);

    // The store is fresh: no file yet.
    EXPECT_TRUE(config->read("MiniMode").isNull());
    config->write("MiniMode", true);

    config->setTempPathFile("kestrova-plugin.ini");
    // Switching to a file starts from that file's contents, so the earlier in-memory MiniMode does
    // not carry over.
    EXPECT_TRUE(config->read("MiniMode").isNull());
    config->write("MiniMode", true);
    EXPECT_TRUE(config->read("MiniMode").toBool());

    // Moving to a second file leaves the first one written in the temp folder, where it is then
    // read back.
    config->setTempPathFile("kestrova-plugin-2.ini");
    QFile written(QDir::tempPath() + "/kestrova-plugin.ini");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("[General]\nMiniMode=true\n"));
}

}  // namespace
