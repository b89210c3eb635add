/*
 * Declares the skin interfaces. ISkinManager hands out an ISkin, either wrapping a given content
 * widget or looked up by name, and that ISkin shows, hides and configures its top-level window.
 */
#pragma once

#include "IBase.h"

class QString;
class QSystemTrayIcon;

// A skinned top-level window wrapping one content widget.
class ISkin : public IBase {
public:
    ~ISkin() override;

    virtual void setSysTray(QSystemTrayIcon* icon) = 0;
    virtual QWidget* widget_item() = 0;
    virtual ISkin* skin_item() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() = 0;
    virtual void hideMaxBtn(bool hide) = 0;
    virtual void setDragAble(bool on) = 0;
    virtual void clear() = 0;
    virtual void setModel(bool modal) = 0;
};

class ISkinManager : public IBase {
public:
    ~ISkinManager() override;

    virtual ISkin* skin_widget(QWidget* content) = 0;
    virtual ISkin* get_skin(const QString& name) = 0;
};
