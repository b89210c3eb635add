/*
 * Declares the interface of a picture source in the preview scene. grab_image and setSelectAble do
 * nothing by default, isBackItem returns false, and implementations must supply the rest.
 */
#pragma once

#include <QRectF>

#include "IBase.h"

class QImage;
class QRect;
class QGraphicsItem;

// A picture source placed in the preview scene.
class IItem : public IBase {
public:
    ~IItem() override;

    virtual QImage* image() = 0;
    virtual void grab_image();
    virtual bool isBackItem();
    virtual QGraphicsItem* item() = 0;
    virtual IItem* iitem() = 0;
    virtual QRectF rectFromScene() = 0;
    virtual void setSelectAble(bool on);
    virtual void setRect(const QRect& rect) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};
