// The built plug-in as the host loads it: by file name, through its factory, as a view.

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QImage>
#include "IBase.h"
#include "PluginFile.h"

TEST(ViewPluginLoadTest, FactoryGivesOneViewWithThePlaceholderCompiledIn) {
    const QString file = QStringLiteral("ui/TZGraphicsView.so");
    QString error;
    IBase* object = loadAppPlugin(file, &error);
    ASSERT_NE(object, nullptr) << error.toStdString();
    EXPECT_EQ(loadAppPlugin(file), object) << "one object per process";
    auto* view = dynamic_cast<QGraphicsView*>(object);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->scene(), nullptr);
    EXPECT_TRUE(object->recv_msg("UPDATE_SCENE", nullptr));

    const QImage placeholder(QStringLiteral(":/images/default.png"));
    EXPECT_EQ(placeholder.size(), QSize(2560, 1600));
    EXPECT_TRUE(placeholder.hasAlphaChannel());
}
