#pragma once

#include <QImage>
#include <QSize>
#include <mutex>

class QPainter;
class QRectF;

// The screen item's preview picture: written by the grabber thread, painted by the GUI thread.
// Thread contract: every operation is safe from any thread; the image only under m_lock.
class PreviewImage {
public:
    PreviewImage() = default;
    PreviewImage(const PreviewImage&) = delete;
    PreviewImage& operator=(const PreviewImage&) = delete;

    // A new picture of size, 32-bit RGB, contents undefined (null for an empty size).
    void reset(const QSize& size);
    // Copies one frame (B, G, R, X; stride width × 4) in. A frame whose length is not the
    // picture's is ignored: it belongs to another capture size.
    bool write(const char* frame, int len);
    // Draws the whole picture scaled into target.
    void paint(QPainter* painter, const QRectF& target) const;
    // A copy that later writes do not change (shares the pixels until the next write).
    QImage snapshot() const;
    QSize size() const;

private:
    mutable std::mutex m_lock;
    QImage m_image;
};
