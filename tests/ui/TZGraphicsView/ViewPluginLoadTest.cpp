// The built plug-in as the host loads it: by file name, through its factory, as a view.

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QImage>
#include <QLibrary>

#include "IBase.h"

TEST(ViewPluginLoadTest, FactoryGivesOneViewWithThePlaceholderCompiledIn) {
    QLibrary library(qEnvironmentVariable("KESTROVA_APP_DIR") +
                     QStringLiteral("/ui/TZGraphicsView.so"));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    auto factory = reinterpret_cast<GetPluginObjectFn>(library.resolve("get_plugin_object"));
    ASSERT_NE(factory, nullptr);
    IBase* object = factory();
    EXPECT_EQ(factory(), object);
    auto* view = dynamic_cast<QGraphicsView*>(object);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->scene(), nullptr);
    EXPECT_TRUE(object->recv_msg("UPDATE_SCENE", nullptr));

    const QImage placeholder(QStringLiteral(":/images/default.png"));
    EXPECT_EQ(placeholder.size(), QSize(2560, 1600));
    EXPECT_TRUE(placeholder.hasAlphaChannel());
}
