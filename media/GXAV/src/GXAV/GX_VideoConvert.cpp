#include "GX_VideoConvert.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale.h>

namespace GX {

namespace {
int half(int n) {
    return (n + 1) / 2;
}
}  // namespace

GX_VideoConvert::GX_VideoConvert(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
    : m_srcWidth(srcWidth), m_srcHeight(srcHeight), m_dstWidth(dstWidth), m_dstHeight(dstHeight) {
    if (srcWidth != dstWidth || srcHeight != dstHeight) {
        const size_t luma = size_t(srcWidth) * size_t(srcHeight);
        m_full.resize(luma + 2 * size_t(half(srcWidth)) * size_t(half(srcHeight)));
    }
}

bool GX_VideoConvert::convert(const std::uint8_t* bgrx, int srcStride, std::uint8_t* const dst[3],
                              const int dstStride[3]) {
    // libyuv's "ARGB" is B, G, R, A in memory: the screen's byte order. The fourth byte is not
    // read by the conversion, so X needs no alpha.
    if (m_full.empty()) {
        return libyuv::ARGBToI420(bgrx, srcStride, dst[0], dstStride[0], dst[1], dstStride[1],
                                  dst[2], dstStride[2], m_srcWidth, m_srcHeight) == 0;
    }
    std::uint8_t* y = m_full.data();
    std::uint8_t* u = y + size_t(m_srcWidth) * size_t(m_srcHeight);
    std::uint8_t* v = u + size_t(half(m_srcWidth)) * size_t(half(m_srcHeight));
    if (libyuv::ARGBToI420(bgrx, srcStride, y, m_srcWidth, u, half(m_srcWidth), v,
                           half(m_srcWidth), m_srcWidth, m_srcHeight) != 0) {
        return false;
    }
    // Converted first, then scaled: 4:2:0 is 1.5 bytes a pixel against 4, so the scaler moves
    // less than half the data. The box filter averages every source pixel when shrinking.
    return libyuv::I420Scale(y, m_srcWidth, u, half(m_srcWidth), v, half(m_srcWidth),
                             m_srcWidth, m_srcHeight, dst[0], dstStride[0], dst[1], dstStride[1],
                             dst[2], dstStride[2], m_dstWidth, m_dstHeight,
                             libyuv::kFilterBox) == 0;
}

}  // namespace GX
