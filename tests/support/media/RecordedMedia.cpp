/*
 * Decodes a recording with libavformat and libavcodec into two results: for each decoded video
 * frame, the mean colour around each probe point, and the whole audio track as interleaved 16-bit
 * stereo at the requested rate. The constructor runs decode once, and any failure before the read
 * loop ends it with m_error set, which opened() reports. Packets are read in container order and
 * passed to the decoder of their stream. Each decoded frame goes to takeVideo or takeAudio, and at
 * the end of input both decoders are flushed so that frames they still hold are kept. colourNear
 * compares two 0xRRGGBB values one channel at a time.
 */
#include "RecordedMedia.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "AvHandles.h"

using av::openDecoder;

RecordedMedia::RecordedMedia(const std::string& path, const std::vector<ProbePoint>& probes,
                             int audioRate) {
    decode(path, probes, audioRate);
}

void RecordedMedia::decode(const std::string& path, const std::vector<ProbePoint>& probes,
                           int audioRate) {
    AVFormatContext* raw = nullptr;
    // On success the context is handed to the av::InputPtr below, so later returns need no
    // explicit close.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        m_error = "cannot open " + path;
        return;
    }
    av::InputPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        m_error = "no stream information in " + path;
        return;
    }
    const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Only a missing video stream is an error; a negative audioIndex just leaves audio null, and
    // every audio step below is skipped.
    if (videoIndex < 0) {
        m_error = "no video stream in " + path;
        return;
    }
    auto video = openDecoder(input->streams[videoIndex]);
    auto audio = audioIndex >= 0 ? openDecoder(input->streams[audioIndex]) : nullptr;
    if (!video) {
        m_error = "cannot decode the video of " + path;
        return;
    }
    // The decoder's size fixes the output size: every frame is scaled to it in takeVideo, so probe
    // coordinates always refer to this size.
    m_width = video->width;
    m_height = video->height;

    av::SwsPtr toBgra;
    // One BGRA buffer of 4 bytes per pixel is reused for every frame, e.g. 320 x 240 gives 307200
    // bytes.
    std::vector<uint8_t> bgra(size_t(m_width) * m_height * 4);
    av::SwrPtr toS16;
    if (audio) {
        SwrContext* swr = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The converter goes from the decoder's layout, format and rate to stereo S16 at
        // audioRate; if either allocation or init fails, the partial context is freed before
        // returning.
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, audioRate, &audio->ch_layout,
                                audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            m_error = "cannot convert the audio of " + path;
            return;
        }
        toS16.reset(swr);
    }

    av::PacketPtr packet(av_packet_alloc());
    av::FramePtr frame(av_frame_alloc());
    auto takeVideo = [&](AVFrame* f) {
        // sws_getCachedContext may reuse or replace the old context, so it is released first and
        // the handle takes whatever comes back; SWS_POINT scales without blending neighbouring
        // pixels.
        toBgra.reset(sws_getCachedContext(toBgra.release(), f->width, f->height,
                                          AVPixelFormat(f->format), m_width, m_height,
                                          AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
        uint8_t* planes[1] = {bgra.data()};
        int strides[1] = {m_width * 4};
        sws_scale(toBgra.get(), f->data, f->linesize, 0, f->height, planes, strides);
        FrameColours colours;
        for (const ProbePoint& p : probes) {
            // Averages the 3 x 3 block around the point and skips pixels outside the frame, e.g.
            // at (0, 0) only 4 pixels count; BGRA byte order puts red at px[2] and blue at px[0].
            int sum[3] = {0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = p.x + dx, y = p.y + dy;
                    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
                        continue;
                    const uint8_t* px = &bgra[(size_t(y) * m_width + x) * 4];
                    sum[0] += px[2], sum[1] += px[1], sum[2] += px[0], ++n;
                }
            // Sums of 900, 450 and 0 over 9 pixels give 100, 50 and 0, packed as 0x643200; a point
            // wholly outside the frame has n == 0 and yields 0.
            colours.push_back(n ? uint32_t(sum[0] / n) << 16 | uint32_t(sum[1] / n) << 8 |
                                      uint32_t(sum[2] / n)
                                : 0);
        }
        m_frames.push_back(colours);
    };
    auto takeAudio = [&](AVFrame* f) {
        // This is an upper bound on the stereo samples per channel this frame can produce, so the
        // vector grows by room * 2 int16 values.
        const int room = swr_get_out_samples(toS16.get(), f->nb_samples);
        if (room <= 0)
            return;
        const size_t at = m_samples.size();
        m_samples.resize(at + size_t(room) * 2);
        // The pointer is taken after the resize because the resize may move the data.
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_samples.data() + at)};
        const int got = swr_convert(toS16.get(), out, room,
                                    const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        // The vector shrinks to the samples actually written, and a negative error count counts as
        // none.
        m_samples.resize(at + size_t(std::max(got, 0)) * 2);
    };
    auto drain = [&](AVCodecContext* ctx, bool isVideo) {
        // Takes frames until the decoder wants more input or has finished, then releases each
        // frame's buffers before the next one.
        while (avcodec_receive_frame(ctx, frame.get()) == 0) {
            if (isVideo)
                takeVideo(frame.get());
            else
                takeAudio(frame.get());
            av_frame_unref(frame.get());
        }
    };
    // Packets of other streams, or packets a decoder refuses, are only released.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == videoIndex &&
            avcodec_send_packet(video.get(), packet.get()) >= 0)
            drain(video.get(), true);
        else if (audio && packet->stream_index == audioIndex &&
                 avcodec_send_packet(audio.get(), packet.get()) >= 0)
            drain(audio.get(), false);
        av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into draining, so frames it held back come out here.
    avcodec_send_packet(video.get(), nullptr);
    drain(video.get(), true);
    if (audio) {
        avcodec_send_packet(audio.get(), nullptr);
        drain(audio.get(), false);
    }
}

bool colourNear(std::uint32_t colour, std::uint32_t expected, int tolerance) {
    // For 0x643200 against 0x703200 with tolerance 40, red differs by 12 and the others by 0, so
    // the result is true.
    for (int shift : {16, 8, 0}) {
        const int a = int(colour >> shift & 0xff), b = int(expected >> shift & 0xff);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}
