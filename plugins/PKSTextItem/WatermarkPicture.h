#pragma once

#include <QImage>
#include <QRectF>
#include <mutex>

// The watermark as the video mixer sees it: the rendered picture and where it sits in the scene.
//
// Thread contract: publish() on the GUI thread; snapshot()/sceneRect() from any thread;
// composeImage() on the one thread that composes frames at a time (the mixer composes under its
// queue lock, so its calls never overlap). The published picture and rectangle are reachable only
// under m_lock. A published QImage is never painted on again: the GUI renders every change into a
// new one, so a copy taken under the lock stays whole while the GUI moves on.
class WatermarkPicture {
public:
    void publish(const QImage& picture, const QRectF& sceneRect);
    void publishRect(const QRectF& sceneRect);

    // A copy of the current picture (shares the pixels; cheap).
    QImage snapshot() const;
    QRectF sceneRect() const;

    // The pointer the mixer asks for: valid until the next composeImage() call. Null while
    // nothing has been rendered.
    QImage* composeImage();

private:
    mutable std::mutex m_lock;
    QImage m_published;  // guarded by m_lock
    QRectF m_sceneRect;  // guarded by m_lock

    QImage m_composing;  // the composing thread's own copy, never touched by the GUI thread
};
