#pragma once

#include <QString>
#include <QWidget>

#include "ISkinManager.h"

// The main window's skin as the screen item sees it: only whether its window is on screen
// matters. Test thread only.
class FakeSkin : public ISkin {
public:
    QWidget window;

    void init() override {}
    void setSysTray(QSystemTrayIcon*) override {}
    QWidget* widget_item() override { return &window; }
    ISkin* skin_item() override { return this; }
    void show() override { window.showNormal(); }
    void hide() override { window.hide(); }
    bool isVisible() override { return window.isVisible(); }
    void minimize() { window.showMinimized(); }
    void hideMaxBtn(bool) override {}
    void setDragAble(bool) override {}
    void clear() override {}
    void setModel(bool) override {}
};

// Hands out the one skin under the name "MainWindow". Test thread only.
class FakeSkinManager : public ISkinManager {
public:
    FakeSkin mainWindow;

    void init() override {}
    ISkin* skin_widget(QWidget*) override { return nullptr; }
    ISkin* get_skin(const QString& name) override {
        return name == QLatin1String("MainWindow") ? &mainWindow : nullptr;
    }
};
