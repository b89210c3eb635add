#pragma once

#include "ISkinManager.h"
#include "SkinWidget.h"

// The skinned window as other plug-ins see it, through ISkin and the bus.
// Called on the GUI thread only; messages from other threads are moved onto it.
class Skin : public SkinWidget, public ISkin {
    Q_OBJECT
public:
    explicit Skin(QWidget* content);

    void init() override {}
    // "SHOW_MIN" minimises, "SHOW_NORMAL" brings the window back; both answer true.
    int recv_msg(const char* msg, void* payload) override;

    void setSysTray(QSystemTrayIcon* icon) override;
    QWidget* widget_item() override { return this; }
    ISkin* skin_item() override { return this; }
    void show() override;
    void hide() override;
    bool isVisible() override;
    void hideMaxBtn(bool hide) override;
    void setDragAble(bool on) override;
    // Hides the tray icon and then the window.
    void clear() override;
    void setModel(bool modal) override;

private:
    void minimizeFromMessage();
};
