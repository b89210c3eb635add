#pragma once

#include <cstdint>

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

    // Capture time (CLOCK_MONOTONIC nanoseconds, 0 = unknown) of the first sample or pixel of
    // the buffer the calling thread passes to a data callback. A stage sets it right before it
    // calls m_dataCallback; the callee reads it during the call. Per thread, so stages that
    // deliver on different threads never see each other's times.
    static void setDataTime(std::int64_t ns);
    static std::int64_t dataTime();
    // Now on that clock.
    static std::int64_t monotonicNs();

    DataCallback m_dataCallback;
    void* m_callbackContext;
    ICaptureBase* m_audio;
    ICaptureBase* m_video;
};
