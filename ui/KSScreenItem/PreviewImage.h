#pragma once

#include <QImage>
#include <QSize>
#include <mutex>

class QPainter;
class QRectF;

// The screen item's preview picture: written by the grabber thread, painted by the GUI thread.
//
// The picture is kept at the resolution the view shows it: after a paint at less than half
// size, frames are written shrunk by 2 or 4 in each direction (each picture pixel the average of
// a 2×2 or 4×4 block), which makes both the copy on the grabber thread and the scaling on the GUI
// thread several times cheaper than a full-size picture would, with the same look on screen. It
// starts at full size, so a picture nobody has painted yet is the frame as captured.
//
// Thread contract: every operation is safe from any thread; the state only under m_lock.
class PreviewImage {
public:
    PreviewImage() = default;
    PreviewImage(const PreviewImage&) = delete;
    PreviewImage& operator=(const PreviewImage&) = delete;

    // Frames of frameSize from now on; a new picture, 32-bit RGB, black (null for an empty
    // size).
    void reset(const QSize& frameSize);
    // Copies one frame (B, G, R, X; stride width × 4) in and tells whether it did. Not copied: a
    // frame whose length is not the frame size's (it belongs to another capture size), and any
    // frame while the last one copied has not been painted yet.
    bool write(const char* frame, int len);
    // Draws the whole picture scaled into target, and notes how large it came out on the device
    // so that later frames are kept at that resolution.
    void paint(QPainter* painter, const QRectF& target);
    // Lets the picture go (a window nobody sees need not hold a full frame); the next write
    // makes a new one. Until then a snapshot is null.
    void release();
    // A copy that later writes do not change (shares the pixels until the next write).
    QImage snapshot() const;
    // The size of the frames written in.
    QSize frameSize() const;
    // How many frame pixels in each direction one picture pixel stands for: 1, 2 or 4.
    int shrink() const;

private:
    mutable std::mutex m_lock;
    QSize m_frameSize;
    int m_shrink = 1;
    QImage m_image;
    bool m_painted = true;  // since the last write
};
