// The plug-in file as the host loads it: the factory and the two plain exports.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdint>

#include "IBase.h"

namespace {

TEST(StateBarPluginLoadTest, FactoryAndCounterExportsResolve) {
    const QByteArray path = qgetenv("KESTROVA_APP_DIR") + "/ui/KSStateBar.so";
    // RTLD_NOW resolves every undefined symbol at load time, so a plug-in with an unresolved
    // symbol fails here, with dlerror's text, rather than at a later call.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto factory = reinterpret_cast<GetPluginObjectFn>(dlsym(handle, "get_plugin_object"));
    ASSERT_NE(factory, nullptr);
    IBase* bar = factory();
    // A second factory call must hand back the very same pointer.
    ASSERT_EQ(factory(), bar) << "one object per process";
    QWidget* widget = dynamic_cast<QWidget*>(bar);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->objectName(), QStringLiteral("StateBar"));

    using Counters = int (*)(uint64_t*, uint64_t*);
    auto memory = reinterpret_cast<Counters>(dlsym(handle, "get_memory_usage"));
    auto io = reinterpret_cast<Counters>(dlsym(handle, "get_io_bytes"));
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(io, nullptr);
    uint64_t resident = 0;
    // The second pointer is null; the export must still return 0 and fill in the first.
    EXPECT_EQ(memory(&resident, nullptr), 0);
    EXPECT_GT(resident, 0u);
}

}  // namespace
