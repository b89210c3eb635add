// The built plug-in as the host loads it: by file name, through its factory, with its images
// and style sheet compiled in.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QWidget>

#include "ISkinManager.h"

TEST(SkinPluginLoadTest, FactoryGivesOneSkinManagerThatWrapsWindows) {
    QLibrary library(qEnvironmentVariable("KESTROVA_APP_DIR") + QStringLiteral("/ui/TZSkin.so"));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    auto factory = reinterpret_cast<GetPluginObjectFn>(library.resolve("get_plugin_object"));
    ASSERT_NE(factory, nullptr);
    IBase* object = factory();
    EXPECT_EQ(factory(), object);
    auto* manager = dynamic_cast<ISkinManager*>(object);
    ASSERT_NE(manager, nullptr);

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("MainWindow"));
    ISkin* skin = manager->skin_widget(content);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(manager->get_skin(QStringLiteral("MainWindow")), skin);
    EXPECT_TRUE(object->recv_msg("RELEASE", nullptr));

    QFile styleSheet(QStringLiteral(":/qss/default.qss"));
    EXPECT_TRUE(styleSheet.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QImage(QStringLiteral(":/shadow/shadow_left_top")).isNull());
    delete skin->widget_item();
}
