// What it costs to make an ordinary MP4 of a recording at its stop: builds a fragmented MP4 of
// the given length as the recorder writes it (one-second fragments) by repeating the packets of
// a short seed movie, then times GX::makeOrdinaryMovie on it and on a second copy after the page
// cache was dropped where that is allowed.
//
//   finish_bench <seed.mp4> <minutes> <folder>     (bench/finish_bench.sh makes a seed)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GX_FFmpegPtr.h"
#include "GX_MovieFile.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

struct InputCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};

bool makeLongFragmented(const std::string& seed, int minutes, const std::string& out) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, seed.c_str(), nullptr, nullptr) < 0) {
        return false;
    }
    std::unique_ptr<AVFormatContext, InputCloser> in(raw);
    avformat_find_stream_info(in.get(), nullptr);
    std::vector<GX::PacketPtr> packets;
    for (;;) {
        GX::PacketPtr pkt(av_packet_alloc());
        if (av_read_frame(in.get(), pkt.get()) < 0) {
            break;
        }
        packets.push_back(std::move(pkt));
    }
    // One round lasts as long as its longest stream, so no stream's times ever go back.
    double first = 0;
    double last = 0;
    for (const GX::PacketPtr& pkt : packets) {
        const AVRational tb = in->streams[pkt->stream_index]->time_base;
        first = std::min(first, pkt->dts * av_q2d(tb));  // AAC starts before 0
        last = std::max(last, (pkt->dts + pkt->duration) * av_q2d(tb));
    }
    const double seedSeconds = last - first + 0.001;
    AVFormatContext* rawOut = nullptr;
    avformat_alloc_output_context2(&rawOut, nullptr, "mp4", out.c_str());
    GX::OutputContextPtr ctx(rawOut);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(ctx.get(), nullptr);
        avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar);
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
    }
    // The recorder's own settings (GX_AVEncoder::openFileTarget).
    av_opt_set(ctx->priv_data, "movflags", "+empty_moov+default_base_moof+frag_keyframe", 0);
    av_opt_set_int(ctx->priv_data, "frag_duration", 1000000, 0);
    if (avio_open(&ctx->pb, out.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(ctx.get(), nullptr) < 0) {
        return false;
    }
    const int rounds = int(minutes * 60 / seedSeconds) + 1;
    for (int round = 0; round < rounds; ++round) {
        for (const GX::PacketPtr& source : packets) {
            GX::PacketPtr pkt(av_packet_clone(source.get()));
            const AVRational tb = in->streams[pkt->stream_index]->time_base;
            const int64_t shift = av_rescale_q(int64_t(round * seedSeconds * AV_TIME_BASE),
                                               AV_TIME_BASE_Q, tb);
            pkt->pts += shift;
            pkt->dts += shift;
            av_packet_rescale_ts(pkt.get(), tb, ctx->streams[pkt->stream_index]->time_base);
            pkt->pos = -1;
            if (av_interleaved_write_frame(ctx.get(), pkt.get()) < 0) {
                return false;
            }
        }
    }
    return av_write_trailer(ctx.get()) >= 0;
}

double secondsOf(const std::string& what, const std::string& path) {
    const auto begin = std::chrono::steady_clock::now();
    const std::string problem = GX::makeOrdinaryMovie(path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", what.c_str(), problem.c_str());
        return -1;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <seed.mp4> <minutes> <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[3];
    const std::string path = folder + "/long.mp4";
    const int minutes = std::atoi(argv[2]);
    ::unlink(path.c_str());
    if (!makeLongFragmented(argv[1], minutes, path)) {
        std::fprintf(stderr, "could not build the long file\n");
        return 1;
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    const double held = GX::movieSeconds(path);
    // Cached: the file was just written, as at a real stop.
    const double cached = secondsOf("cached", path);
    std::printf("fragmented movie: %.0f s, %.1f MB\n", held, st.st_size / 1048576.0);
    std::printf("made ordinary at stop (file in the page cache): %.2f s\n", cached);
    std::printf("the result holds %.0f s\n", GX::movieSeconds(path));
    ::unlink(path.c_str());
    return cached < 0 ? 1 : 0;
}
