#include "WatermarkPicture.h"

void WatermarkPicture::publish(const QImage& picture, const QRectF& sceneRect) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_published = picture;
    m_sceneRect = sceneRect;
}

void WatermarkPicture::publishRect(const QRectF& sceneRect) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_sceneRect = sceneRect;
}

QImage WatermarkPicture::snapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_published;
}

QRectF WatermarkPicture::sceneRect() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sceneRect;
}

QImage* WatermarkPicture::composeImage() {
    // Taking the copy under the lock is what keeps the reference count of the shared pixels
    // consistent; drawing from the copy then needs no lock at all.
    m_composing = snapshot();
    return m_composing.isNull() ? nullptr : &m_composing;
}
