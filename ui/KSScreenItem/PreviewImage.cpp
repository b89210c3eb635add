#include "PreviewImage.h"

#include <QPainter>
#include <QRectF>
#include <cstring>

void PreviewImage::reset(const QSize& size) {
    QImage fresh;
    if (size.width() > 0 && size.height() > 0)
        fresh = QImage(size, QImage::Format_RGB32);
    std::lock_guard<std::mutex> lock(m_lock);
    m_image = fresh;
}

bool PreviewImage::write(const char* frame, int len) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!frame || m_image.isNull() || len != m_image.sizeInBytes())
        return false;
    // bits() detaches from a snapshot still held elsewhere, so a snapshot never changes.
    std::memcpy(m_image.bits(), frame, static_cast<size_t>(len));
    return true;
}

void PreviewImage::paint(QPainter* painter, const QRectF& target) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_image.isNull())
        return;
    painter->drawImage(target, m_image, QRectF(0, 0, m_image.width(), m_image.height()));
}

QImage PreviewImage::snapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_image;
}

QSize PreviewImage::size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_image.size();
}
