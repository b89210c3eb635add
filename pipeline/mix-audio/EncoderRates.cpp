/*
 * Checks a sample rate against the zero-terminated rate list of FFmpeg's AAC encoder, and
 * substitutes the fallback rate otherwise.
 */
#include "EncoderRates.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace EncoderRates {

bool accepts(int rate) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    // Without a list, only the fallback counts as accepted.
    if (aac == nullptr || aac->supported_samplerates == nullptr)
        return rate == kFallbackRate;
    for (const int* r = aac->supported_samplerates; *r != 0; ++r) {
        if (*r == rate)
            return true;
    }
    return false;
}

int usable(int rate) {
    return accepts(rate) ? rate : kFallbackRate;
}

}  // namespace EncoderRates
