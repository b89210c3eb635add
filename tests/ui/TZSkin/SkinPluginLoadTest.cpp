// The built plug-in as the host loads it: by file name, through its factory, with its images
// and style sheet compiled in.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QWidget>

#include "ISkinManager.h"
#include "PluginFile.h"

TEST(SkinPluginLoadTest, FactoryGivesOneSkinManagerThatWrapsWindows) {
    const QString file = QStringLiteral("ui/TZSkin.so");
    QString error;
    IBase* object = loadAppPlugin(file, &error);
    ASSERT_NE(object, nullptr) << error.toStdString();
    EXPECT_EQ(loadAppPlugin(file), object) << "one object per process";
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
