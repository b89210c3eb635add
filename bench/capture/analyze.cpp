// Reads one recording of the capture benchmark's content back and prints key=value figures.
//
//   capture_analyze --file OUT.mp4 --log CONTENT.log
//
// CONTENT.log is capture_content's "n p t" list (frame number, playback-clock time and monotonic
// time it was drawn).
// Every video frame is decoded and its barcode read (see content.cpp for the layout); every
// audio sample is decoded to mono float.
//
//   frames, unreadable, distinct       decoded frames, frames without a valid barcode, distinct
//                                      frame numbers among the readable ones
//   video_s                            last − first video timestamp + one nominal frame
//   distinct_fps                       distinct / video_s
//   content_s, realtime                time between the drawing of the first and the last readable
//                                      frame, and video timeline span / that time (1 = the file
//                                      plays at the speed the screen changed)
//   audio_s, container_s               decoded audio length; the container's duration
//   flashes, clicks, matched           flash onsets seen, click onsets heard, pairs within ±0.5 s
//   av_ms, av_sd_ms, av_min_ms, av_max_ms
//                                      audio − video offset per pair: click onset time in the file
//                                      minus the file time of the flash instant (positive: sound
//                                      late). The flash instant is the first bright frame's
//                                      timestamp minus how far past the whole second of the
//                                      content clock its barcode says it was drawn, which removes
//                                      most of the capture-interval quantisation.
//   av_raw_ms                          the same with the first bright frame's timestamp as is
//   drift_ms_per_min                   slope of a least-squares line through the offsets
//   video_mbps                         video packet bytes × 8 / video_s, in Mbit/s
//   pair                               one line per pair: flash instant (s), offset (ms)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kCells = 26;
constexpr int kBits = 24;
constexpr double kFlashS = 0.1;

struct Frame {
    double pts;
    long n;  // -1: unreadable
    bool bright;
};

uint32_t fromGray(uint32_t g) {
    for (uint32_t shift = 1; shift < 32; shift <<= 1)
        g ^= g >> shift;
    return g;
}

double meanLuma(const uint8_t* y, int stride, int x0, int y0, int x1, int y1) {
    long sum = 0, count = 0;
    for (int yy = y0; yy < y1; yy += 2)
        for (int xx = x0; xx < x1; xx += 2) {
            sum += y[long(yy) * stride + xx];
            ++count;
        }
    return count ? double(sum) / count : 0;
}

// The frame number in the strip, or -1 when the references are not black and white enough.
long readBarcode(const uint8_t* y, int stride, int width, int height) {
    const int cellW = width / kCells, stripH = height / 12;
    auto cell = [&](int i) {
        return meanLuma(y, stride, cellW * i + cellW / 4, stripH / 4, cellW * i + 3 * cellW / 4,
                        3 * stripH / 4);
    };
    const double white = cell(0), black = cell(kCells - 1);
    if (white - black < 80)
        return -1;
    const double threshold = (white + black) / 2;
    uint32_t code = 0;
    for (int b = 0; b < kBits; ++b) {
        const double v = cell(b + 1);
        // A cell near the threshold is a frame caught mid-change or smeared by the encoder.
        if (std::fabs(v - threshold) < (white - black) * 0.2)
            return -1;
        code = (code << 1) | (v > threshold ? 1u : 0u);
    }
    return long(fromGray(code));
}

bool isBright(const uint8_t* y, int stride, int width, int height) {
    const int top = height / 12 + 8;
    long bright = 0, count = 0;
    for (int yy = top; yy < height; yy += 16)
        for (int xx = 0; xx < width; xx += 16) {
            bright += y[long(yy) * stride + xx] > 128;
            ++count;
        }
    return count && bright > count * 0.6;
}

double seconds(int64_t ts, AVRational tb) {
    return ts == AV_NOPTS_VALUE ? NAN : ts * av_q2d(tb);
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    const char* logPath = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--file")) file = argv[i + 1];
        else if (!std::strcmp(argv[i], "--log")) logPath = argv[i + 1];
    }
    if (!file || !logPath) {
        std::fprintf(stderr, "usage: capture_analyze --file OUT --log CONTENT.log\n");
        return 2;
    }
    std::vector<double> drawnAt, drawnWall;  // playback clock and monotonic time per frame
    {
        std::ifstream log(logPath);
        long n;
        double p, t;
        while (log >> n >> p >> t) {
            if (n >= long(drawnAt.size())) {
                drawnAt.resize(n + 1, NAN);
                drawnWall.resize(n + 1, NAN);
            }
            drawnAt[n] = p;
            drawnWall[n] = t;
        }
    }
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file, nullptr, nullptr) < 0 ||
        avformat_find_stream_info(fmt, nullptr) < 0) {
        std::printf("error=cannot open %s\n", file);
        return 1;
    }
    const int vIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int aIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    auto openDecoder = [&](int index) -> AVCodecContext* {
        if (index < 0)
            return nullptr;
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar);
        ctx->thread_count = 2;
        if (!codec || avcodec_open2(ctx, codec, nullptr) < 0) {
            avcodec_free_context(&ctx);
            return nullptr;
        }
        return ctx;
    };
    AVCodecContext* vDec = openDecoder(vIndex);
    AVCodecContext* aDec = openDecoder(aIndex);
    if (!vDec) {
        std::printf("error=no decodable video in %s\n", file);
        return 1;
    }
    const AVRational vTb = fmt->streams[vIndex]->time_base;
    AVRational rate = fmt->streams[vIndex]->avg_frame_rate;
    const double nominalFps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;

    std::vector<Frame> frames;
    std::vector<float> audio;
    double audioStart = NAN;
    int audioRate = aDec ? aDec->sample_rate : 0;
    SwrContext* swr = nullptr;
    SwsContext* sws = nullptr;
    std::vector<uint8_t> gray;

    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto takeVideo = [&](AVFrame* f) {
        const uint8_t* y = f->data[0];
        int stride = f->linesize[0];
        const AVPixelFormat pf = AVPixelFormat(f->format);
        const bool lumaFirst = pf == AV_PIX_FMT_YUV420P || pf == AV_PIX_FMT_YUVJ420P ||
                               pf == AV_PIX_FMT_YUV422P || pf == AV_PIX_FMT_YUV444P ||
                               pf == AV_PIX_FMT_NV12 || pf == AV_PIX_FMT_GRAY8;
        if (!lumaFirst) {
            sws = sws_getCachedContext(sws, f->width, f->height, pf, f->width, f->height,
                                       AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr);
            gray.resize(size_t(f->width) * f->height);
            uint8_t* dst[1] = {gray.data()};
            int dstStride[1] = {f->width};
            sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
            y = gray.data();
            stride = f->width;
        }
        long n = readBarcode(y, stride, f->width, f->height);
        if (n >= long(drawnAt.size()) || (n >= 0 && std::isnan(drawnAt[n])))
            n = -1;
        frames.push_back({seconds(f->best_effort_timestamp, vTb), n,
                          isBright(y, stride, f->width, f->height)});
    };
    auto takeAudio = [&](AVFrame* f) {
        if (std::isnan(audioStart))
            audioStart = seconds(f->best_effort_timestamp, fmt->streams[aIndex]->time_base);
        if (!swr) {
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, f->sample_rate, &f->ch_layout,
                                AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
            swr_init(swr);
            audioRate = f->sample_rate;
        }
        const size_t at = audio.size();
        audio.resize(at + f->nb_samples + 256);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(audio.data() + at)};
        const int got = swr_convert(swr, out, f->nb_samples + 256,
                                    const_cast<const uint8_t**>(f->extended_data),
                                    f->nb_samples);
        audio.resize(at + std::max(got, 0));
    };
    auto drain = [&](AVCodecContext* ctx, bool video) {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            video ? takeVideo(frame) : takeAudio(frame);
            av_frame_unref(frame);
        }
    };
    long long videoBytes = 0;
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == vIndex) {
            videoBytes += pkt->size;
            avcodec_send_packet(vDec, pkt);
            drain(vDec, true);
        } else if (aDec && pkt->stream_index == aIndex) {
            avcodec_send_packet(aDec, pkt);
            drain(aDec, false);
        }
        av_packet_unref(pkt);
    }
    avcodec_send_packet(vDec, nullptr);
    drain(vDec, true);
    if (aDec) {
        avcodec_send_packet(aDec, nullptr);
        drain(aDec, false);
    }
    std::sort(frames.begin(), frames.end(),
              [](const Frame& a, const Frame& b) { return a.pts < b.pts; });

    // Frame-rate and timeline figures.
    std::set<long> distinct;
    long unreadable = 0;
    const Frame* firstRead = nullptr;
    const Frame* lastRead = nullptr;
    for (const Frame& f : frames) {
        if (f.n < 0) {
            ++unreadable;
            continue;
        }
        distinct.insert(f.n);
        if (!firstRead)
            firstRead = &f;
        // A picture shown again (held until the end of the recording) keeps the time it first
        // appeared: its drawing time belongs to that one.
        if (!lastRead || f.n != lastRead->n)
            lastRead = &f;
    }
    const double videoS =
        frames.empty() ? 0 : frames.back().pts - frames.front().pts + 1.0 / nominalFps;
    double contentS = NAN, realtime = NAN;
    if (firstRead && lastRead != firstRead) {
        contentS = drawnWall[lastRead->n] - drawnWall[firstRead->n];
        realtime = (lastRead->pts - firstRead->pts) / contentS;
    }

    // Flash instants on the file's timeline.
    std::vector<std::pair<double, double>> flashes;  // (refined, raw)
    for (size_t i = 1; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (!f.bright || frames[i - 1].bright || f.n < 0)
            continue;
        const double p = drawnAt[f.n];
        const double past = p - std::floor(p);
        if (p < 0 || past > kFlashS + 0.05)
            continue;
        flashes.push_back({f.pts - past, f.pts});
    }

    // Click onsets on the file's timeline.
    std::vector<double> clicks;
    float peak = 0;
    for (float v : audio)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.01f && audioRate > 0) {
        const float threshold = 0.3f * peak;
        long last = -long(audioRate);
        for (size_t i = 0; i < audio.size(); ++i) {
            if (std::fabs(audio[i]) > threshold && long(i) - last > audioRate / 2) {
                clicks.push_back(audioStart + double(i) / audioRate);
                last = long(i);
            }
        }
    }

    std::vector<double> xs, offs, raws;
    for (const auto& [v, raw] : flashes) {
        double best = NAN;
        for (double a : clicks)
            if (std::fabs(a - v) < 0.5 && (std::isnan(best) || std::fabs(a - v) < std::fabs(best)))
                best = a - v;
        if (std::isnan(best))
            continue;
        xs.push_back(v);
        offs.push_back(best * 1000);
        raws.push_back((best + v - raw) * 1000);
    }
    double mean = NAN, sd = NAN, lo = NAN, hi = NAN, rawMean = NAN, drift = NAN;
    if (!offs.empty()) {
        const size_t k = offs.size();
        double sx = 0, sy = 0, sr = 0;
        for (size_t i = 0; i < k; ++i) {
            sx += xs[i];
            sy += offs[i];
            sr += raws[i];
        }
        mean = sy / k;
        rawMean = sr / k;
        const double mx = sx / k;
        double vv = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < k; ++i) {
            vv += (offs[i] - mean) * (offs[i] - mean);
            sxx += (xs[i] - mx) * (xs[i] - mx);
            sxy += (xs[i] - mx) * (offs[i] - mean);
        }
        sd = std::sqrt(vv / k);
        lo = *std::min_element(offs.begin(), offs.end());
        hi = *std::max_element(offs.begin(), offs.end());
        if (k >= 3 && sxx > 0)
            drift = sxy / sxx * 60.0;
    }

    std::printf("frames=%zu\nunreadable=%ld\ndistinct=%zu\nvideo_s=%.3f\ndistinct_fps=%.2f\n",
                frames.size(), unreadable, distinct.size(), videoS,
                videoS > 0 ? distinct.size() / videoS : 0.0);
    std::printf("content_s=%.3f\nrealtime=%.4f\naudio_s=%.3f\ncontainer_s=%.3f\n", contentS,
                realtime, audioRate > 0 ? double(audio.size()) / audioRate : 0.0,
                fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : 0.0);
    std::printf("flashes=%zu\nclicks=%zu\nmatched=%zu\n", flashes.size(), clicks.size(),
                offs.size());
    std::printf("av_ms=%.1f\nav_sd_ms=%.1f\nav_min_ms=%.1f\nav_max_ms=%.1f\nav_raw_ms=%.1f\n"
                "drift_ms_per_min=%.1f\n",
                mean, sd, lo, hi, rawMean, drift);
    std::printf("video_mbps=%.2f\n", videoS > 0 ? videoBytes * 8 / videoS / 1e6 : 0.0);
    for (size_t i = 0; i < offs.size(); ++i)
        std::printf("pair=%.3f %.1f\n", xs[i], offs[i]);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&vDec);
    avcodec_free_context(&aDec);
    swr_free(&swr);
    sws_freeContext(sws);
    avformat_close_input(&fmt);
    return 0;
}
