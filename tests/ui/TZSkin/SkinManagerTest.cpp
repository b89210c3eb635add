// The skin manager: registration by object name, lookup, and "RELEASE".

#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include "Skin.h"
#include "SkinManager.h"
#include "SkinTestSupport.h"

// skin_widget wraps the content and registers it under its object name; a name never registered
// gives nullptr.
TEST(SkinManagerTest, WrappedWidgetIsFoundUnderItsObjectName) {
    SkinManager manager;
    auto* content = new CountingContent(QStringLiteral("MainWindow"));
    ISkin* skin = manager.skin_widget(content);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(manager.get_skin(QStringLiteral("MainWindow")), skin);
    EXPECT_EQ(manager.get_skin(QStringLiteral("SettingWidget")), nullptr);
    // The skin's window is the content's new parent window.
    EXPECT_EQ(content->window(), skin->widget_item());
    EXPECT_EQ(skin->skin_item(), skin);
    // Deleting the skin's window also deletes the content, a child of that window.
    delete skin->widget_item();
}

// Registering a second widget under the same name replaces the entry; the first skin stays alive
// and must still be deleted by the test.
TEST(SkinManagerTest, LaterWindowOfTheSameNameReplacesTheEarlierOne) {
    SkinManager manager;
    ISkin* first = manager.skin_widget(new CountingContent(QStringLiteral("AboutWidget")));
    ISkin* second = manager.skin_widget(new CountingContent(QStringLiteral("AboutWidget")));
    EXPECT_NE(first, second);
    EXPECT_EQ(manager.get_skin(QStringLiteral("AboutWidget")), second);
    delete first->widget_item();
    delete second->widget_item();
}

TEST(SkinManagerTest, ReleaseHidesEverySkinAndItsTrayIcon) {
    SkinManager manager;
    ISkin* main = manager.skin_widget(new CountingContent(QStringLiteral("MainWindow")));
    ISkin* other = manager.skin_widget(new CountingContent(QStringLiteral("SettingWidget")));
    // Once handed to setSysTray the tray icon is shown, which the assertion below checks before
    // the message.
    auto* tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo32.png")));
    main->setSysTray(tray);
    main->show();
    other->show();
    ASSERT_TRUE(main->isVisible());
    ASSERT_TRUE(tray->isVisible());

    // "RELEASE" is expected to report true and to hide both skins and the tray icon.
    EXPECT_TRUE(manager.recv_msg("RELEASE", nullptr));

    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_FALSE(tray->isVisible());
    // Released skins stay registered: they live as long as the plug-in.
    EXPECT_EQ(manager.get_skin(QStringLiteral("MainWindow")), main);
    delete main->widget_item();
    delete other->widget_item();
}
