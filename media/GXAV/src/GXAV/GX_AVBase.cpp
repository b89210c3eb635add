/*
 * Allocates and frees the picture and sample buffers the encoder converts into, and turns FFmpeg
 * error codes into text. initTmpFrame checks the source width before it frees anything, then makes
 * the source and destination pictures in turn; each owned pointer takes its frame as soon as it
 * exists, so a throw between the two leaves nothing unowned. initSampleFrame and initTmpFrame
 * first release what an earlier call made, so either may be called again.
 */
#include "GX_AVBase.h"

#include <string>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
}

namespace GX {

std::string avErrorText(int errnum) {
    // Zeroed first, so the returned text is always terminated.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof(text), errnum);
    return text;
}

GX_AVBase::GX_AVBase() = default;

GX_AVBase::~GX_AVBase() {
    uninit();
}

void GX_AVBase::init(int srcW, int srcH, AVPixelFormat srcFmt, int dstW, int dstH,
                     AVPixelFormat dstFmt) {
    initTmpFrame(srcW, srcH, dstW, dstH, srcFmt, dstFmt);
}

void GX_AVBase::uninit() {
    uninitTmpFrame();
    uninitSampleFrame();
}

int GX_AVBase::bufferAlignment(int width) {
    // Tried largest first: for width 1920 it returns 32; for 1000, 32 and 16 leave a remainder and
    // 8 is returned.
    for (int a : {32, 16, 8, 4, 2}) {
        if (width % a == 0) {
            return a;
        }
    }
    return 0;
}

void GX_AVBase::initTmpFrame(int srcW, int srcH, int dstW, int dstH, AVPixelFormat srcFmt,
                             AVPixelFormat dstFmt) {
    const int a = bufferAlignment(srcW);
    if (a == 0) {
        throw std::string("@ GX_AVBase::initTmpFrame(...): align error !");
    }
    // Reached only after the width check, so an odd width keeps the previous pictures.
    uninitTmpFrame();
    AVFrame* src = nullptr;
    AVFrame* dst = nullptr;
    if (!private_mallocFrame(&src, srcW, srcH, srcFmt, a)) {
        throw std::string("@ private_mallocFrame() error !");
    }
    m_srcFrame.reset(src);
    if (!private_mallocFrame(&dst, dstW, dstH, dstFmt, a)) {
        throw std::string("@ private_mallocFrame() error !");
    }
    m_dstFrame.reset(dst);
}

void GX_AVBase::uninitTmpFrame() {
    m_srcFrame.reset();
    m_dstFrame.reset();
}

bool GX_AVBase::initSampleFrame(int channels, int samples, AVSampleFormat format) {
    uninitSampleFrame();
    if (av_samples_alloc(m_samples, nullptr, channels, samples, format, 0) < 0) {
        // Cleared on failure so samples() never points into a buffer that was not made.
        for (auto& plane : m_samples) {
            plane = nullptr;
        }
        return false;
    }
    // av_samples_alloc makes one block for all planes, starting at m_samples[0]; owning that
    // pointer frees every plane.
    m_sampleBuffer.reset(m_samples[0]);
    return true;
}

void GX_AVBase::uninitSampleFrame() {
    m_sampleBuffer.reset();
    for (auto& plane : m_samples) {
        plane = nullptr;
    }
}

bool GX_AVBase::private_mallocFrame(AVFrame** frame, int w, int h, AVPixelFormat fmt, int align) {
    // Frees the frame on each early return; release() hands it to the caller only once its buffer
    // exists.
    FramePtr picture(av_frame_alloc());
    if (!picture || w <= 0 || h <= 0) {
        return false;
    }
    picture->width = w;
    picture->height = h;
    picture->format = fmt;
    if (av_frame_get_buffer(picture.get(), align) < 0) {
        return false;
    }
    *frame = picture.release();
    return true;
}

void GX_AVBase::prepare_test_frame(AVFrame* frame, int w, int h) {
    // Post-increment: the first call draws with c = 0.
    const int c = m_testFrameCalls++;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(3 * c + x + y);
        }
    }
    // The chroma planes of 4:2:0 are half size in both directions.
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(2 * c + y - 128);
            frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(5 * c + x + 64);
        }
    }
}

}  // namespace GX
