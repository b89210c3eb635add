#include "GX_VideoConvert.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

namespace GX {

GX_VideoConvert::GX_VideoConvert(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
    : m_srcWidth(srcWidth), m_srcHeight(srcHeight), m_dstWidth(dstWidth), m_dstHeight(dstHeight) {
    if (srcWidth != dstWidth || srcHeight != dstHeight) {
        m_scaled.resize(size_t(dstWidth) * size_t(dstHeight) * 4);
    }
}

bool GX_VideoConvert::convert(const std::uint8_t* bgrx, int srcStride, std::uint8_t* const dst[3],
                              const int dstStride[3]) {
    // libyuv's "ARGB" is B, G, R, A in memory: the screen's byte order. The fourth byte is not
    // read by the conversion, so X needs no alpha.
    if (m_scaled.empty()) {
        return libyuv::ARGBToI420(bgrx, srcStride, dst[0], dstStride[0], dst[1], dstStride[1],
                                  dst[2], dstStride[2], m_srcWidth, m_srcHeight) == 0;
    }
    // Scaled first (bilinear, SIMD), then converted at the output size: a third less time at
    // 1080p to 720p than converting first and scaling the 4:2:0 planes (bench/convert_bench).
    if (libyuv::ARGBScale(bgrx, srcStride, m_srcWidth, m_srcHeight, m_scaled.data(),
                          m_dstWidth * 4, m_dstWidth, m_dstHeight, libyuv::kFilterBilinear) != 0) {
        return false;
    }
    return libyuv::ARGBToI420(m_scaled.data(), m_dstWidth * 4, dst[0], dstStride[0], dst[1],
                              dstStride[1], dst[2], dstStride[2], m_dstWidth, m_dstHeight) == 0;
}

}  // namespace GX
