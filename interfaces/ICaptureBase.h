#pragma once

#include "IBase.h"

class IItem;

// A consumer installs this on a source stage; the source calls it with its buffers.
using DataCallback = bool (*)(void* data, int len, void* context);

// A pipeline stage: audio source or mixer, video mixer, encoder, screen grabber.
class ICaptureBase : public IBase {
public:
    ICaptureBase();
    ~ICaptureBase() override;

    void init() override;
    // Called by a consumer on each attached source before it sets the source's callback.
    virtual bool capture_init();
    virtual void start(int* error) = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void attach_item(IItem* item);
    virtual void attach_audio(ICaptureBase* audio);
    virtual void attach_video(ICaptureBase* video);

    DataCallback m_dataCallback;
    void* m_callbackContext;
    ICaptureBase* m_audio;
    ICaptureBase* m_video;
};
