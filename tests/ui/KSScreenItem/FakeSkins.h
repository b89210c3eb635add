#pragma once

#include <QString>
#include <atomic>

#include "ISkinManager.h"

// The main window's skin as the screen item sees it: only its visibility matters.
// isVisible runs on the grabber thread, the rest on the test thread.
class FakeSkin : public ISkin {
public:
    std::atomic<bool> visible{false};

    void init() override {}
    void setSysTray(QSystemTrayIcon*) override {}
    QWidget* widget_item() override { return nullptr; }
    ISkin* skin_item() override { return this; }
    void show() override { visible.store(true); }
    void hide() override { visible.store(false); }
    bool isVisible() override { return visible.load(); }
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
