#pragma once

// Owning pointers for FFmpeg objects, so every object is released exactly once on every path.

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace GX {

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* pkt) const { av_packet_free(&pkt); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct SwsDeleter {
    void operator()(SwsContext* sws) const { sws_freeContext(sws); }
};
struct SwrDeleter {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct AvFreeDeleter {
    void operator()(void* p) const { av_free(p); }
};
// An output context together with its opened target (closed first, unless the format opens its
// own or the target belongs to the caller: custom I/O).
struct OutputContextDeleter {
    void operator()(AVFormatContext* ctx) const {
        if (ctx->oformat != nullptr && !(ctx->oformat->flags & AVFMT_NOFILE) &&
            !(ctx->flags & AVFMT_FLAG_CUSTOM_IO)) {
            avio_closep(&ctx->pb);
        }
        avformat_free_context(ctx);
    }
};
struct DictionaryDeleter {
    void operator()(AVDictionary* dict) const { av_dict_free(&dict); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using AvBufferPtr = std::unique_ptr<uint8_t, AvFreeDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryDeleter>;

// av_err2str for C++ (the macro uses a compound literal).
std::string avErrorText(int errnum);

}  // namespace GX
