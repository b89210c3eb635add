#include "PreviewImage.h"

#include <QPainter>
#include <QRectF>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kBytesPerPixel = 4;

// Per-byte average of two words rounded up (what SIMD "pavgb" does), for 2 pixels at a time.
inline uint64_t average(uint64_t a, uint64_t b) {
    return (a | b) - (((a ^ b) & 0xfefefefefefefefeull) >> 1);
}

inline uint32_t averageHalves(uint64_t twoPixels) {
    return static_cast<uint32_t>(average(twoPixels, twoPixels >> 32));
}

inline uint64_t load(const uchar* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

#if defined(__SSE2__)
// Four picture pixels from two vectors of vertically averaged frame pixels (0-3 and 4-7): the
// averages of the pairs (0, 1), (2, 3), (4, 5), (6, 7).
inline __m128i averagePairs(__m128i low, __m128i high) {
    const __m128 a = _mm_castsi128_ps(low);
    const __m128 b = _mm_castsi128_ps(high);
    return _mm_avg_epu8(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                        _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

inline __m128i loadVector(const uchar* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
#endif

// Each picture pixel the average of a 2×2 block of the frame. The vector and the word code
// round alike (up at each halving), so every pixel comes out the same either way.
void shrinkBy2(const uchar* frame, int frameStride, QImage* picture) {
    const int width = picture->width();
    for (int y = 0; y < picture->height(); ++y) {
        const uchar* top = frame + static_cast<size_t>(2 * y) * frameStride;
        const uchar* bottom = top + frameStride;
        auto* out = reinterpret_cast<uint32_t*>(picture->scanLine(y));
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= width; x += 4) {
            const size_t at = static_cast<size_t>(x) * 2 * kBytesPerPixel;
            const __m128i low = _mm_avg_epu8(loadVector(top + at), loadVector(bottom + at));
            const __m128i high =
                _mm_avg_epu8(loadVector(top + at + 16), loadVector(bottom + at + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), averagePairs(low, high));
        }
#endif
        for (; x < width; ++x) {
            const size_t at = static_cast<size_t>(x) * 2 * kBytesPerPixel;
            out[x] = averageHalves(average(load(top + at), load(bottom + at)));
        }
    }
}

// Each picture pixel the average of a 4×4 block of the frame.
void shrinkBy4(const uchar* frame, int frameStride, QImage* picture) {
    const int width = picture->width();
    for (int y = 0; y < picture->height(); ++y) {
        const uchar* r0 = frame + static_cast<size_t>(4 * y) * frameStride;
        const uchar* r1 = r0 + frameStride;
        const uchar* r2 = r1 + frameStride;
        const uchar* r3 = r2 + frameStride;
        auto* out = reinterpret_cast<uint32_t*>(picture->scanLine(y));
        int x = 0;
#if defined(__SSE2__)
        const auto column = [&](size_t at) {
            return _mm_avg_epu8(_mm_avg_epu8(loadVector(r0 + at), loadVector(r1 + at)),
                                _mm_avg_epu8(loadVector(r2 + at), loadVector(r3 + at)));
        };
        for (; x + 4 <= width; x += 4) {
            const size_t at = static_cast<size_t>(x) * 4 * kBytesPerPixel;
            const __m128i pairs0 = averagePairs(column(at), column(at + 16));
            const __m128i pairs1 = averagePairs(column(at + 32), column(at + 48));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), averagePairs(pairs0, pairs1));
        }
#endif
        for (; x < width; ++x) {
            const size_t a = static_cast<size_t>(x) * 4 * kBytesPerPixel;
            const size_t b = a + 2 * kBytesPerPixel;
            const uint64_t left = average(average(load(r0 + a), load(r1 + a)),
                                          average(load(r2 + a), load(r3 + a)));
            const uint64_t right = average(average(load(r0 + b), load(r1 + b)),
                                           average(load(r2 + b), load(r3 + b)));
            out[x] = static_cast<uint32_t>(average(averageHalves(left), averageHalves(right)));
        }
    }
}

QImage pictureFor(const QSize& frameSize, int shrink) {
    const QSize size(frameSize.width() / shrink, frameSize.height() / shrink);
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    return QImage(size, QImage::Format_RGB32);
}

}  // namespace

void PreviewImage::reset(const QSize& frameSize) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_frameSize = frameSize.isValid() ? frameSize : QSize();
    // A small frame is never shrunk to nothing.
    while (m_shrink > 1 && pictureFor(m_frameSize, m_shrink).isNull())
        m_shrink /= 2;
    m_image = pictureFor(m_frameSize, m_shrink);
    // Black until the first frame: a view repainted before it shows no stale memory.
    if (!m_image.isNull())
        m_image.fill(Qt::black);
    m_painted = true;
}

bool PreviewImage::write(const char* frame, int len) {
    std::lock_guard<std::mutex> lock(m_lock);
    const qint64 frameBytes =
        static_cast<qint64>(m_frameSize.width()) * m_frameSize.height() * kBytesPerPixel;
    if (!frame || frameBytes <= 0 || len != frameBytes || !m_painted)
        return false;
    const QSize wanted(m_frameSize.width() / m_shrink, m_frameSize.height() / m_shrink);
    if (m_image.size() != wanted)
        m_image = pictureFor(m_frameSize, m_shrink);
    if (m_image.isNull())
        return false;
    // bits() detaches from a snapshot still held elsewhere, so a snapshot never changes.
    const auto* pixels = reinterpret_cast<const uchar*>(frame);
    const int stride = m_frameSize.width() * kBytesPerPixel;
    if (m_shrink == 1)
        std::memcpy(m_image.bits(), pixels, static_cast<size_t>(len));
    else if (m_shrink == 2)
        shrinkBy2(pixels, stride, &m_image);
    else
        shrinkBy4(pixels, stride, &m_image);
    m_painted = false;
    return true;
}

void PreviewImage::paint(QPainter* painter, const QRectF& target) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_image.isNull())
        return;
    painter->drawImage(target, m_image, QRectF(0, 0, m_image.width(), m_image.height()));
    m_painted = true;

    // The finest of 1, 2, 4 that still leaves at least one picture pixel per device pixel.
    const QRectF shown = painter->deviceTransform().mapRect(target);
    if (shown.width() <= 0 || shown.height() <= 0)
        return;
    const double perDevicePixel = qMin(m_frameSize.width() / shown.width(),
                                       m_frameSize.height() / shown.height());
    int shrink = perDevicePixel >= 4 ? 4 : perDevicePixel >= 2 ? 2 : 1;
    while (shrink > 1 && pictureFor(m_frameSize, shrink).isNull())
        shrink /= 2;
    m_shrink = shrink;
}

void PreviewImage::release() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_image = QImage();
    m_painted = true;  // nothing waits to be shown: the next frame is taken
}

QImage PreviewImage::snapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_image;
}

QSize PreviewImage::frameSize() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frameSize;
}

int PreviewImage::shrink() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_shrink;
}
