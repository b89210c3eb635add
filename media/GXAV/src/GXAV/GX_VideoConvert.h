#pragma once

// Screen pictures (B, G, R, X bytes per pixel) to the encoder's YUV 4:2:0 picture with libyuv's
// SIMD code, scaled when the output size differs (the live output sizes).
//
// The result is BT.601 limited range ("TV" levels, Y 16-235): libyuv's vectorised RGB to 4:2:0
// path in this library version has that matrix only (there is no vectorised BT.709 one), and it
// is what swscale produced before. The encoder tags the stream accordingly (kMatrix, kRange),
// so players turn it back into the same RGB.

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace GX {

// One thread at a time (the thread that owns the encoder).
class GX_VideoConvert {
public:
    static constexpr AVColorSpace kMatrix = AVCOL_SPC_SMPTE170M;  // the BT.601 matrix
    static constexpr AVColorRange kRange = AVCOL_RANGE_MPEG;      // limited range
    // A desktop is sRGB: BT.709 primaries and the sRGB transfer curve.
    static constexpr AVColorPrimaries kPrimaries = AVCOL_PRI_BT709;
    static constexpr AVColorTransferCharacteristic kTransfer = AVCOL_TRC_IEC61966_2_1;

    // Pictures of srcWidth x srcHeight in, dstWidth x dstHeight out; sizes must be positive.
    GX_VideoConvert(int srcWidth, int srcHeight, int dstWidth, int dstHeight);

    // Converts one picture (srcStride bytes per row) into the three planes of dst. False when
    // libyuv refused (a size it cannot handle); dst is then unchanged or partly written.
    bool convert(const std::uint8_t* bgrx, int srcStride, std::uint8_t* const dst[3],
                 const int dstStride[3]);

private:
    int m_srcWidth;
    int m_srcHeight;
    int m_dstWidth;
    int m_dstHeight;
    // The picture scaled to the output size, before its conversion (empty when the sizes are
    // the same).
    std::vector<std::uint8_t> m_scaled;
};

}  // namespace GX
