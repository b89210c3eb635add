#include "GX_AVEncoder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GX_MovieFile.h"


extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
}

namespace GX {

const GX_QualityMode g_qm[QL_Len] = {
    {0, "ultrafast"}, {1, "superfast"}, {2, "veryfast"}, {3, "faster"},   {4, "fast"},
    {5, "medium"},    {6, "slow"},      {7, "slower"},   {8, "veryslow"}, {9, "placebo"},
};

namespace {

constexpr AVRational kStreamTimeBase = {1, 1000};
constexpr int kBytesPerSample = 2;  // incoming audio is signed 16-bit

[[noreturn]] void fail(const char* text) {
    throw std::string(text);
}

}  // namespace

void fastRealTime(AVCodecContext* ctx, int qualityLevel) {
    // Levels outside the table are a caller's error; the nearest level is the safe reading.
    const int level = std::clamp(qualityLevel, 0, QL_Len - 1);
    av_opt_set(ctx->priv_data, "preset", g_qm[level].preset, 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx->priv_data, "profile", "baseline", 0);
}

AVPixelFormat getFrameFormat(GX_MovieInfo* info) {
    return info->FrameFormat == GX_FRAME_BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV21;
}

AVSampleFormat getSampleFormat(GX_MovieInfo*) {
    return AV_SAMPLE_FMT_S16;
}

void close_video(AVFormatContext*, GX_OutputStream* ost) {
    ost->codec.reset();
    ost->frame.reset();
}

void close_audio(AVFormatContext*, GX_OutputStream* ost) {
    ost->codec.reset();
    ost->frame.reset();
    ost->resampler.reset();
    ost->fifo.reset();
}

GX_AVEncoder::GX_AVEncoder(GX_AVEnum flags) : m_avFlags(flags) {}

GX_AVEncoder::~GX_AVEncoder() {
    uninit();
}

bool GX_AVEncoder::init(GX_MovieInfo* info) {
    m_info = *info;
    m_interrupted = false;
    m_deadlineUs = 0;
    // The target is read as a C string: one without its terminator would be read past the
    // field, and cutting it would record to a different name.
    if (m_fileTarget.empty() && !m_info.savePathTerminated()) {
        fail("@ init(...)  filename is too long");
    }
    if (m_fileTarget.empty() && m_info.save_path[0] == '\0') {
        fail("@ init(...)  filename is empty");
    }
    m_frameRate = m_info.frameRate;
    m_sampleRate = m_info.audio_samplerate;
    m_channels = m_info.channels;
    m_audioTaken = 0;

    m_isRtmp = m_fileTarget.empty() && std::strncmp(m_info.save_path, "rtmp://", 7) == 0;
    const char* target = m_fileTarget.empty() ? m_info.save_path : m_fileTarget.c_str();
    if (m_isRtmp) {
        if (avformat_network_init() < 0) {
            fail("@ network init failed");
        }
        m_networkStarted = true;
    }

    const AVOutputFormat* format =
        m_isRtmp
            ? av_guess_format("flv", m_info.save_path, nullptr)
            : av_guess_format(m_info.format_short_name, target, m_info.format_mime_type);
    if (format == nullptr) {
        fail("@ av_guess_format(...) is NULL");
    }
    AVFormatContext* ctx = nullptr;
    const int err = avformat_alloc_output_context2(&ctx, format, nullptr, nullptr);
    if (err < 0 && ctx == nullptr) {
        fail("@ alloc context failed");
    }
    if (ctx == nullptr) {
        fail("@ avformat_alloc_context(...) is NULL");
    }
    m_fmtCtx.reset(ctx);
    if (m_isRtmp) {
        // Only network I/O may be abandoned; file writes always run to the end.
        m_fmtCtx->interrupt_callback.callback = &GX_AVEncoder::interruptCallback;
        m_fmtCtx->interrupt_callback.opaque = this;
    } else if (!(m_fmtCtx->oformat->flags & AVFMT_NOFILE)) {
        openFileTarget();
    }

    const bool gif = m_info.format_short_name != nullptr &&
                     std::strncmp(m_info.format_short_name, "gif", 3) == 0;
    const std::string streamBeside =
        m_info.stream_target != nullptr ? std::string(m_info.stream_target) : std::string();
    m_info.stream_target = nullptr;  // the caller's text; only the copy is kept
    if (!streamBeside.empty() && !m_isRtmp) {
        if (avformat_network_init() < 0) {
            fail("@ network init failed");
        }
        m_networkStarted = true;
    }
    if (gif) {
        initVideo(avcodec_find_encoder(AV_CODEC_ID_GIF));
    } else {
        if (hasVideo()) {
            initVideo(avcodec_find_encoder(AV_CODEC_ID_H264));
        }
        if (hasAudio()) {
            initAudio(info);
        }
    }
    if (m_isRtmp) {
        initLiveOutput(m_info.save_path);
    } else if (!streamBeside.empty() && !gif) {
        initLiveOutput(streamBeside);
    }
    return true;
}

void GX_AVEncoder::initLiveOutput(const std::string& target) {
    std::vector<const AVCodecParameters*> streams;
    for (unsigned i = 0; i < m_fmtCtx->nb_streams; ++i) {
        streams.push_back(m_fmtCtx->streams[i]->codecpar);
    }
    m_live = std::make_unique<GX_LiveOutput>(
        target, streams, m_info.stream_retry_seconds,
        [this](GX_LiveEvent event, int value) { onLiveEvent(event, value); },
        [this] { return interruptRequested(); });
}

void GX_AVEncoder::onLiveEvent(GX_LiveEvent event, int value) {
    if (m_info.full_signal == nullptr) {
        return;
    }
    switch (event) {
    case GX_LiveEvent::Lost:
        m_info.full_signal(GX_LIVE_LOST, value, m_info.full_param);
        break;
    case GX_LiveEvent::Stalled:
        m_info.full_signal(GX_LIVE_STALLED, value, m_info.full_param);
        break;
    case GX_LiveEvent::Connected:
        m_info.full_signal(GX_LIVE_RECONNECTED, 0, m_info.full_param);
        break;
    case GX_LiveEvent::GaveUp:
        m_info.full_signal(GX_LIVE_GAVE_UP, 0, m_info.full_param);
        if (m_isRtmp) {
            // The stream was the recording's only output: it has failed.
            m_info.full_signal(-1, -1, m_info.full_param);
        }
        break;
    }
}

void GX_AVEncoder::connectLiveOnly() {
    bool opened = false;
    const int err = m_live->connectNow(&opened);
    if (err >= 0) {
        return;
    }
    const bool timedOut = m_live->lastConnectTimedOut() || interruptRequested();
    m_liveStartFailure = int(GX_LiveOutput::startFailure(err, timedOut));
    const std::string target = maskedTarget(m_info.save_path);
    std::fprintf(stderr, "GX_AVEncoder: cannot open %s: %s\n", target.c_str(),
                 timedOut ? "no answer" : avErrorText(err).c_str());
    if (!opened) {
        throw std::string("@ avio_open  error : ") + target;
    }
    fail("@ writeHeader() error !");
}

void GX_AVEncoder::initVideo(const AVCodec* codec) {
    GX_AVBase::init(m_info.width, m_info.height, getFrameFormat(&m_info), m_info.scale_width,
                    m_info.scale_height, AV_PIX_FMT_YUV420P);
    // Until the first frame arrives, a repeat request shows black rather than stale memory.
    const ptrdiff_t linesizes[4] = {m_dstFrame->linesize[0], m_dstFrame->linesize[1],
                                    m_dstFrame->linesize[2], m_dstFrame->linesize[3]};
    av_image_fill_black(m_dstFrame->data, linesizes, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG,
                        m_dstFrame->width, m_dstFrame->height);
    if (getFrameFormat(&m_info) == AV_PIX_FMT_BGRA) {
        // Screen pictures go through libyuv's SIMD conversion (see GX_VideoConvert).
        m_convert = std::make_unique<GX_VideoConvert>(m_info.width, m_info.height,
                                                      m_info.scale_width, m_info.scale_height);
    } else {
        // Chroma is read at full width and brought to half width by the bicubic filter.
        m_sws.reset(sws_getContext(m_info.width, m_info.height, getFrameFormat(&m_info),
                                   m_info.scale_width, m_info.scale_height, AV_PIX_FMT_YUV420P,
                                   SWS_BICUBIC | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
        if (!m_sws) {
            fail("@ sws_getContext(...) is NULL");
        }
    }
    AVStream* stream = codec ? avformat_new_stream(m_fmtCtx.get(), nullptr) : nullptr;
    if (stream == nullptr) {
        fail("@: can't new video stream .");
    }
    stream->id = static_cast<int>(m_fmtCtx->nb_streams) - 1;
    stream->time_base = kStreamTimeBase;
    m_video.stream = stream;
    m_video.codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = m_video.codec.get();
    if (c == nullptr) {
        fail("@ avcodec_open2(): Video failed");
    }
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->codec_id = codec->id;
    c->width = m_info.scale_width;
    c->height = m_info.scale_height;
    c->bit_rate = static_cast<int64_t>(m_info.video_bitrate) * 1000;
    c->gop_size = m_info.gopSize;
    c->max_b_frames = m_info.maxBframe;
    c->time_base = AVRational{1, m_frameRate};
    c->framerate = AVRational{m_frameRate, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // What the conversion produces, so that players turn it back into the same RGB.
    c->color_range = GX_VideoConvert::kRange;
    c->colorspace = GX_VideoConvert::kMatrix;
    c->color_primaries = GX_VideoConvert::kPrimaries;
    c->color_trc = GX_VideoConvert::kTransfer;
    if (m_fmtCtx->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    fastRealTime(c, static_cast<int>(m_info.quality));

    AVDictionary* options = nullptr;
    const int err = avcodec_open2(c, codec, &options);
    DictionaryPtr leftover(options);
    if (err < 0) {
        std::fprintf(stderr, "GX_AVEncoder: video encoder: %s\n", avErrorText(err).c_str());
        fail("@ avcodec_open2(): Video failed");
    }
    if (av_dict_count(leftover.get()) != 0) {
        fail("@ av_dict_count() != 0");
    }
    if (avcodec_parameters_from_context(stream->codecpar, c) < 0) {
        fail("@ avcodec_open2(): Video failed");
    }
}

void GX_AVEncoder::initAudio(GX_MovieInfo* info) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) {
        fail("@: can't find  AV_CODEC_ID_AAC  codec!");
    }
    AVStream* stream = avformat_new_stream(m_fmtCtx.get(), nullptr);
    if (stream == nullptr) {
        fail("@: can't new audio stream .");
    }
    stream->id = static_cast<int>(m_fmtCtx->nb_streams) - 1;
    stream->time_base = kStreamTimeBase;
    m_audio.stream = stream;
    m_audio.codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = m_audio.codec.get();
    if (c == nullptr) {
        fail("@ avcodec_open2(): Audio failed");
    }
    // Audio arrives as signed 16-bit interleaved; an encoder that takes another layout (the
    // native AAC encoder takes planar float) is fed through a converter.
    AVSampleFormat sampleFormat = getSampleFormat(&m_info);
    if (codec->sample_fmts != nullptr) {
        sampleFormat = codec->sample_fmts[0];
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
            if (*f == getSampleFormat(&m_info)) {
                sampleFormat = *f;
            }
        }
    }
    c->bit_rate = static_cast<int64_t>(m_info.audio_bitrate) * 1000;
    c->codec_id = AV_CODEC_ID_AAC;
    c->codec_type = AVMEDIA_TYPE_AUDIO;
    c->sample_fmt = sampleFormat;
    c->sample_rate = m_sampleRate;
    av_channel_layout_default(&c->ch_layout, m_channels);
    c->block_align = kBytesPerSample * m_channels;
    c->time_base = AVRational{1, m_sampleRate};
    if (m_fmtCtx->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;

    AVDictionary* options = nullptr;
    const int err = avcodec_open2(c, codec, &options);
    DictionaryPtr leftover(options);
    if (err < 0) {
        std::fprintf(stderr, "GX_AVEncoder: audio encoder: %s\n", avErrorText(err).c_str());
        fail("@ avcodec_open2(): Audio failed");
    }
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    info->audio_frame_size = frameSize;
    m_info.audio_frame_size = frameSize;

    // One piece of input (1024 samples per channel) converted at a time.
    const int pieceSamples = kAudioPieceBytesPerChannel / kBytesPerSample;
    if (!initSampleFrame(m_channels, std::max(frameSize, pieceSamples), sampleFormat)) {
        fail("@ av_samples_alloc() error !");
    }
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &c->ch_layout, sampleFormat, m_sampleRate, &c->ch_layout,
                            getSampleFormat(&m_info), m_sampleRate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        fail("@ swr_init() error !");
    }
    m_audio.resampler.reset(swr);
    m_audio.fifo.reset(av_audio_fifo_alloc(sampleFormat, m_channels, 2 * frameSize));
    m_audio.frame.reset(av_frame_alloc());
    AVFrame* frame = m_audio.frame.get();
    if (!m_audio.fifo || frame == nullptr) {
        fail("@ av_samples_alloc() error !");
    }
    frame->format = sampleFormat;
    frame->sample_rate = m_sampleRate;
    frame->nb_samples = frameSize;
    if (av_channel_layout_copy(&frame->ch_layout, &c->ch_layout) < 0 ||
        av_frame_get_buffer(frame, 0) < 0) {
        fail("@ av_samples_alloc() error !");
    }
    if (av_dict_count(leftover.get()) != 0) {
        fail("@ av_dict_count() != 0");
    }
    if (avcodec_parameters_from_context(stream->codecpar, c) < 0) {
        fail("@ avcodec_open2(): Audio failed");
    }
}

void GX_AVEncoder::setFileTarget(const std::string& path, bool overwrite, int64_t reserveBytes) {
    m_fileTarget = path;
    m_overwrite = overwrite;
    m_reserveBytes = reserveBytes;
}

void GX_AVEncoder::openFileTarget() {
    // Opened here, before the recording starts, so a target that cannot be written is a start
    // that failed, with its cause, and never a failure during the recording.
    const std::string path = m_fileTarget.empty() ? std::string(m_info.save_path) : m_fileTarget;
    m_fileCause = 0;
    m_file = GX_FileOutput::open(path, m_overwrite, &m_fileCause);
    if (!m_file) {
        std::fprintf(stderr, "GX_AVEncoder: cannot write %s: %s\n", path.c_str(),
                     fileErrorText(m_fileCause).c_str());
        throw std::string("@ avio_open  error : ") + fileErrorText(m_fileCause);
    }
    m_fmtCtx->pb = m_file->avio();
    m_fmtCtx->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;
    m_fmtCtx->flush_packets = 1;  // every packet leaves the process at once (FLV)
    if (isMp4Path(path)) {
        // Fragments of at most a second, each complete on its own: a kill or a power cut loses
        // at most the last one. The index of an ordinary MP4 is written when the recording ends.
        // The (empty) movie header waits for the first fragment: written before any packet, it
        // cannot carry the edit lists that keep a stream starting later (the first picture a
        // frame after the sound) in its place, and the pictures would move ahead of the sound.
        av_opt_set(m_fmtCtx->priv_data, "movflags",
                   "+empty_moov+delay_moov+default_base_moof+frag_keyframe", 0);
        av_opt_set_int(m_fmtCtx->priv_data, "frag_duration", kFragmentUs, 0);
    }
    m_file->startSync(m_reserveBytes, [this](int64_t) {
        if (m_info.full_signal != nullptr) {
            m_info.full_signal(-1, kLowSpace, m_info.full_param);
        }
    });
}

void GX_AVEncoder::finishFileTarget(bool trailerWritten) {
    m_fileComplete = false;
    const int written = m_file->finish();
    const std::string path = m_file->path();
    if (written != 0 || !trailerWritten) {
        // Keep what a reader can use: a piece cut off by the failure would only confuse it.
        const long long usable = usableLength(path);
        if (usable <= 0 && m_file->created()) {
            ::unlink(path.c_str());  // nothing was recorded into the file this recording made
        } else if (usable >= 0 && ::truncate(path.c_str(), usable) != 0) {
            std::fprintf(stderr, "GX_AVEncoder: cannot cut %s back to %lld bytes\n", path.c_str(),
                         usable);
        }
        m_fileProblem = written != 0 ? fileErrorText(written) : "the trailer was not written";
    } else if (isMp4Path(path)) {
        m_fileProblem = makeOrdinaryMovie(path);
        m_fileComplete = m_fileProblem.empty();
        if (!m_fileComplete) {
            // Still a playable fragmented movie; only the index of an ordinary one is missing.
            std::fprintf(stderr, "GX_AVEncoder: %s stays fragmented: %s\n", path.c_str(),
                         m_fileProblem.c_str());
        }
    } else {
        m_fileComplete = true;
    }
    m_file.reset();  // closes the file and releases its lock
}

bool GX_AVEncoder::start() {
    if (!m_fmtCtx) {
        return false;
    }
    if (m_isRtmp) {
        int64_t connectDeadline = av_gettime_relative() + int64_t(kConnectBoundMs) * 1000;
        int64_t none = 0;
        m_deadlineUs.compare_exchange_strong(none, connectDeadline);
        connectLiveOnly();
        // Connected: from now on only a stop abandons the server (unless it set its own bound).
        m_deadlineUs.compare_exchange_strong(connectDeadline, 0);
        if (m_live->start() != 0) {
            fail("@ writer start() error !");
        }
        return true;
    }
    AVFormatContext* ctx = m_fmtCtx.get();
    if (!(ctx->oformat->flags & AVFMT_NOFILE) && ctx->pb == nullptr) {
        const int err = avio_open2(&ctx->pb, m_info.save_path, AVIO_FLAG_WRITE,
                                   &ctx->interrupt_callback, nullptr);
        if (err < 0) {
            const std::string target = maskedTarget(m_info.save_path);
            std::fprintf(stderr, "GX_AVEncoder: cannot open %s: %s\n", target.c_str(),
                         avErrorText(err).c_str());
            throw std::string("@ avio_open  error : ") + target;
        }
    }
    // A queue of at least one packet, so a zero GOP cannot block the encode thread forever.
    m_writer.reset(new GX_AVWriter(ctx, m_info.isEncyptAudio, m_info.isEncyptVideo,
                                   m_info.encyptKey, std::max(1, m_info.gopSize)));
    if (!m_writer->writeHeader(m_info.mediaInfo)) {
        fail("@ writeHeader() error !");
    }
    if (m_writer->start() != 0) {
        fail("@ writer start() error !");
    }
    // The stream beside the file connects on its own thread: the file never waits for it.
    if (m_live && m_live->start() != 0) {
        std::fputs("GX_AVEncoder: the stream beside the file could not start\n", stderr);
        m_live.reset();
    }
    return true;
}

void GX_AVEncoder::interrupt() {
    m_interrupted = true;
}

void GX_AVEncoder::interruptAfter(int ms) {
    const int64_t deadline = av_gettime_relative() + int64_t(std::max(ms, 0)) * 1000;
    int64_t current = m_deadlineUs;
    while ((current == 0 || deadline < current) &&
           !m_deadlineUs.compare_exchange_weak(current, deadline)) {
    }
}

bool GX_AVEncoder::interruptRequested() const {
    if (m_interrupted) {
        return true;
    }
    const int64_t deadline = m_deadlineUs;
    return deadline != 0 && av_gettime_relative() > deadline;
}

int GX_AVEncoder::interruptCallback(void* encoder) {
    return static_cast<GX_AVEncoder*>(encoder)->interruptRequested() ? 1 : 0;
}

void GX_AVEncoder::writeVideoFrame(const unsigned char* data, int len) {
    if (!m_fmtCtx || !m_video.codec || !m_srcFrame || !m_dstFrame) {
        return;
    }
    AVFrame* dst = m_dstFrame.get();
    if (data != nullptr && len != 0) {
        if (len != m_srcFrame->width * m_srcFrame->height * 4) {
            std::fputs("------- enc: image size changed ...\n", stderr);
            std::fflush(stderr);
            ++m_sizeChanged;
            if (m_sizeChanged > kSizeChangeTolerance && m_info.full_signal != nullptr) {
                m_info.full_signal(-2, -2, m_info.full_param);
            }
            return;
        }
        m_sizeChanged = 0;
        // The encoder may still hold the previous picture; write into a buffer of our own.
        if (av_frame_make_writable(dst) < 0) {
            return;
        }
        const uint8_t* planes[1] = {data};
        const int strides[1] = {m_srcFrame->linesize[0]};
        if (m_convert) {
            if (!m_convert->convert(data, strides[0], dst->data, dst->linesize)) {
                return;
            }
        } else {
            sws_scale(m_sws.get(), planes, strides, 0, m_srcFrame->height, dst->data,
                      dst->linesize);
        }
    } else if (m_frameCount > static_cast<uint64_t>(m_frameRate + kRepeatSlack)) {
        // Past the first second a missing frame only moves the clock on.
        ++m_videoPts;
        ++m_frameCount;
        return;
    }
    // Every picture handed to the encoder gets the next frame time, whether or not a packet
    // comes out now, so the timestamps increase strictly.
    const bool repeat = data == nullptr || len == 0;
    AVFrame* out = repeat && m_lastPicture ? m_lastPicture.get() : dst;
    out->pts = m_videoPts;
    encodeVideo(out);
    if (out == dst) {
        m_lastPicture.reset();  // a repeat shows this one from now on
    }
    ++m_videoPts;
    ++m_frameCount;
}

bool GX_AVEncoder::writeVideoFrameAt(const unsigned char* data, int len, int64_t pts) {
    if (data == nullptr || len == 0 || pts < m_videoPts) {
        return false;
    }
    m_frameCount += static_cast<uint64_t>(pts - m_videoPts);
    m_videoPts = pts;
    const uint64_t before = m_videoSubmitted;
    writeVideoFrame(data, len);
    return m_videoSubmitted != before;
}

std::unique_ptr<GX_VideoConvert> GX_AVEncoder::newConverter() const {
    if (!m_convert) {
        return nullptr;
    }
    return std::make_unique<GX_VideoConvert>(m_info.width, m_info.height, pictureWidth(),
                                             pictureHeight());
}

int GX_AVEncoder::inputBytes() const {
    return m_srcFrame ? m_srcFrame->width * m_srcFrame->height * 4 : 0;
}

int GX_AVEncoder::inputStride() const {
    return m_srcFrame ? m_srcFrame->linesize[0] : 0;
}

int GX_AVEncoder::pictureWidth() const {
    return m_dstFrame ? m_dstFrame->width : 0;
}

int GX_AVEncoder::pictureHeight() const {
    return m_dstFrame ? m_dstFrame->height : 0;
}

int GX_AVEncoder::pictureBytes() const {
    const int w = pictureWidth();
    const int h = pictureHeight();
    return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

namespace {

struct PictureOwner {
    GX_AVEncoder::PictureRelease release;
    void* opaque;
};

void releasePicture(void* owner, uint8_t*) {
    auto* picture = static_cast<PictureOwner*>(owner);
    picture->release(picture->opaque);
    delete picture;
}

}  // namespace

bool GX_AVEncoder::writePictureAt(const unsigned char* yuv420, int64_t pts,
                                  PictureRelease release, void* opaque) {
    if (yuv420 == nullptr || release == nullptr) {
        if (release != nullptr) {
            release(opaque);
        }
        return false;
    }
    // From here on the buffer is the frame's: freeing the frame (or failing to make it) releases.
    auto* owner = new PictureOwner{release, opaque};
    AVBufferRef* buffer =
        av_buffer_create(const_cast<uint8_t*>(yuv420), pictureBytes(), releasePicture, owner,
                         AV_BUFFER_FLAG_READONLY);
    if (buffer == nullptr) {
        releasePicture(owner, nullptr);
        return false;
    }
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        av_buffer_unref(&buffer);
        return false;
    }
    frame->buf[0] = buffer;
    if (pts < m_videoPts || !m_fmtCtx || !m_video.codec || !m_dstFrame) {
        return false;
    }
    const int w = pictureWidth();
    const int h = pictureHeight();
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    frame->width = w;
    frame->height = h;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->data[0] = const_cast<uint8_t*>(yuv420);
    frame->data[1] = frame->data[0] + w * h;
    frame->data[2] = frame->data[1] + cw * ch;
    frame->linesize[0] = w;
    frame->linesize[1] = cw;
    frame->linesize[2] = cw;
    m_frameCount += static_cast<uint64_t>(pts - m_videoPts);
    m_videoPts = pts;
    const uint64_t before = m_videoSubmitted;
    frame->pts = m_videoPts;
    encodeVideo(frame.get());
    ++m_videoPts;
    ++m_frameCount;
    m_lastPicture = std::move(frame);
    return m_videoSubmitted != before;
}

bool GX_AVEncoder::repeatPictureAt(int64_t pts) {
    if (!m_fmtCtx || !m_video.codec || !m_dstFrame || m_videoSubmitted == 0 || pts < m_videoPts) {
        return false;
    }
    m_frameCount += static_cast<uint64_t>(pts - m_videoPts);
    m_videoPts = pts;
    AVFrame* dst = m_lastPicture ? m_lastPicture.get() : m_dstFrame.get();
    dst->pts = m_videoPts;
    encodeVideo(dst);
    ++m_videoPts;
    ++m_frameCount;
    return true;
}

void GX_AVEncoder::encodeVideo(const AVFrame* frame) {
    const int err = avcodec_send_frame(m_video.codec.get(), frame);
    if (err < 0) {
        return;  // an encoder error only costs this frame
    }
    ++m_videoSubmitted;
    m_video.nextPts = frame->pts + 1;
    receivePackets(m_video);
}

void GX_AVEncoder::receivePackets(GX_OutputStream& ost) {
    AVCodecContext* c = ost.codec.get();
    AVPacket* pkt = ost.packet.get();
    for (;;) {
        const int err = avcodec_receive_packet(c, pkt);
        if (err < 0) {
            return;  // EAGAIN: needs input; EOF: drained; other errors lose nothing more
        }
        if (pkt->duration == 0 && c->codec_type == AVMEDIA_TYPE_VIDEO) {
            pkt->duration = 1;  // one frame in the codec time base
        }
        pkt->stream_index = ost.stream->index;
        // The muxer may have chosen its own stream time base when the header was written.
        av_packet_rescale_ts(pkt, c->time_base, ost.stream->time_base);
        std::lock_guard<std::mutex> output(m_outputMutex);
        if (m_live) {
            m_live->put(pkt, ost.stream->time_base);  // a reference of its own
        }
        if (m_writer) {
            m_writer->writePacket(pkt);
        }
        av_packet_unref(pkt);
    }
}

void GX_AVEncoder::writeAudioFrame(const unsigned char* data, int len) {
    if (!m_fmtCtx || !m_audio.codec || data == nullptr || len <= 0) {
        return;
    }
    const int chunk = m_channels * kAudioPieceBytesPerChannel;
    for (int offset = 0; offset < len; offset += chunk) {
        encodeAudioPiece(data + offset, std::min(chunk, len - offset));
    }
}

void GX_AVEncoder::writeSilence(int64_t samples) {
    if (!m_audio.codec || samples <= 0) {
        return;
    }
    const std::vector<unsigned char> zeros(static_cast<size_t>(m_channels) *
                                           kAudioPieceBytesPerChannel);
    const int64_t perPiece = kAudioPieceBytesPerChannel / kBytesPerSample;
    for (int64_t left = samples; left > 0; left -= perPiece) {
        const int64_t n = std::min(left, perPiece);
        encodeAudioPiece(zeros.data(), static_cast<int>(n * kBytesPerSample * m_channels));
    }
}

void GX_AVEncoder::setAudioStartSample(int64_t sample) {
    if (m_audioTaken == 0 && sample >= 0) {
        m_audio.nextPts = sample;
    }
}

void GX_AVEncoder::encodeAudioPiece(const unsigned char* data, int n) {
    const int samples = n / (kBytesPerSample * m_channels);
    if (samples > 0 && m_audio.resampler && m_samples[0] != nullptr) {
        const int capacity =
            std::max(m_info.audio_frame_size, kAudioPieceBytesPerChannel / kBytesPerSample);
        const uint8_t* in[1] = {data};
        const int converted = swr_convert(m_audio.resampler.get(), m_samples, capacity, in,
                                          std::min(samples, capacity));
        if (converted > 0) {
            av_audio_fifo_write(m_audio.fifo.get(), reinterpret_cast<void**>(m_samples), converted);
            sendAudioFrames(false);
        }
    }
    m_audioTaken += n;
}

void GX_AVEncoder::sendAudioFrames(bool flush) {
    AVCodecContext* c = m_audio.codec.get();
    AVAudioFifo* fifo = m_audio.fifo.get();
    AVFrame* frame = m_audio.frame.get();
    const int frameSize = m_info.audio_frame_size;
    // The encoder takes exactly frameSize samples per frame; only the last may be shorter.
    while (av_audio_fifo_size(fifo) >= frameSize || (flush && av_audio_fifo_size(fifo) > 0)) {
        const int n = std::min(frameSize, av_audio_fifo_size(fifo));
        frame->nb_samples = frameSize;
        if (av_frame_make_writable(frame) < 0) {
            return;
        }
        frame->nb_samples = av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), n);
        frame->pts = m_audio.nextPts;  // samples handed to the encoder so far
        m_audio.nextPts += frame->nb_samples;
        if (avcodec_send_frame(c, frame) >= 0) {
            m_audioEncoded += uint64_t(frame->nb_samples) * kBytesPerSample * m_channels;
        }
        receivePackets(m_audio);
    }
    if (flush) {
        drain(m_audio);
    }
}

void GX_AVEncoder::drain(GX_OutputStream& ost) {
    if (!ost.codec || !avcodec_is_open(ost.codec.get())) {
        return;
    }
    if (avcodec_send_frame(ost.codec.get(), nullptr) >= 0) {
        receivePackets(ost);
    }
}

void GX_AVEncoder::uninit() {
    m_lastPicture.reset();  // gives the caller's picture back
    if (!m_fmtCtx) {
        return;
    }
    if (m_isRtmp) {
        // Final packets, trailer and closing handshake get a bound; the writer abandons the
        // server itself after its own, shorter one.
        interruptAfter(2 * GX_AVWriter::kDefaultNetworkBoundMs);
    }
    drain(m_video);
    if (m_audio.codec && avcodec_is_open(m_audio.codec.get()) && m_audio.fifo) {
        sendAudioFrames(true);
    }
    if (m_live) {
        m_live->endStream();  // the stream finishes while the file writes its trailer
    }
    bool trailerWritten = false;
    if (m_writer) {
        m_writer->writeTrailer();
        m_writer->stop();
        trailerWritten = m_writer->trailerWritten();
        m_writer.reset();
    }
    if (m_live) {
        m_live->finish();
        m_live.reset();
    }
    close_video(m_fmtCtx.get(), &m_video);
    uninitTmpFrame();
    close_audio(m_fmtCtx.get(), &m_audio);
    uninitSampleFrame();
    m_video.stream = nullptr;
    m_audio.stream = nullptr;
    m_fmtCtx.reset();  // closes the output and frees the streams
    if (m_file) {
        finishFileTarget(trailerWritten);
    }
    if (m_networkStarted) {
        avformat_network_deinit();
        m_networkStarted = false;
    }
    m_sws.reset();
    m_convert.reset();
}

}  // namespace GX
