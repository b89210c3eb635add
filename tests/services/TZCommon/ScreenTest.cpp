// Screen geometry under a GUI application (Qt's offscreen platform when no display is chosen).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "CommonPlugin.h"
#include "ICommon.h"

namespace {

TEST(ScreenGui, PrimaryScreenGeometryAndCount) {
    QString error;
    ICommon* common = CommonPlugin::load(&error);
    ASSERT_NE(common, nullptr) << error.toStdString();
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);

    EXPECT_EQ(common->screenNum(), static_cast<int>(QGuiApplication::screens().size()));
    EXPECT_GE(common->screenNum(), 1);
    const QRect screen = common->screenRect();
    EXPECT_FALSE(screen.isEmpty());
    EXPECT_EQ(screen, QGuiApplication::primaryScreen()->geometry());
    // The work area lies within the screen.
    EXPECT_TRUE(screen.contains(common->deskRect()));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
