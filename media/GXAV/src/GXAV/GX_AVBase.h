#pragma once

// Picture and sample buffers shared by the encoder: the incoming picture's description, the
// converted picture and a sample buffer.

#include <cstdint>

#include "GX_FFmpegPtr.h"

namespace GX {

// Called on one thread at a time (the thread that owns the encoder).
class GX_AVBase {
public:
    GX_AVBase();
    virtual ~GX_AVBase();

    GX_AVBase(const GX_AVBase&) = delete;
    GX_AVBase& operator=(const GX_AVBase&) = delete;

    // Same as initTmpFrame; throws its texts.
    void init(int srcW, int srcH, AVPixelFormat srcFmt, int dstW, int dstH, AVPixelFormat dstFmt);
    void uninit();

    // Allocates m_srcFrame (srcW x srcH in srcFmt: its line strides describe the incoming data)
    // and m_dstFrame (the converted picture), both aligned to bufferAlignment(srcW). Throws
    // "@ GX_AVBase::initTmpFrame(...): align error !" for an odd srcW and
    // "@ private_mallocFrame() error !" when a picture cannot be allocated.
    void initTmpFrame(int srcW, int srcH, int dstW, int dstH, AVPixelFormat srcFmt,
                      AVPixelFormat dstFmt);
    void uninitTmpFrame();

    // Sample buffer of channels x samples in format (planes in m_samples).
    bool initSampleFrame(int channels, int samples, AVSampleFormat format);
    void uninitSampleFrame();

    // A picture of w x h in fmt whose buffers are aligned to align bytes; *frame receives it,
    // owned by the caller (av_frame_free). False on failure, *frame untouched.
    static bool private_mallocFrame(AVFrame** frame, int w, int h, AVPixelFormat fmt, int align);

    // Buffer alignment for a source width: 32 when it divides the width, otherwise the largest
    // of 16, 8, 4, 2 that does; 0 for an odd width. A divisor of the width keeps the stride of a
    // 4-byte-per-pixel picture at exactly width * 4, the layout of the incoming frames.
    static int bufferAlignment(int width);

    // Fills a YUV 4:2:0 picture with a pattern that moves by one step per call.
    void prepare_test_frame(AVFrame* frame, int w, int h);

    AVFrame* srcFrame() const { return m_srcFrame.get(); }
    AVFrame* dstFrame() const { return m_dstFrame.get(); }
    uint8_t* const* samples() const { return m_samples; }

protected:
    FramePtr m_srcFrame;
    FramePtr m_dstFrame;
    uint8_t* m_samples[8] = {};

private:
    AvBufferPtr m_sampleBuffer;  // owns what m_samples points into
    int m_testFrameCalls = 0;
};

}  // namespace GX
