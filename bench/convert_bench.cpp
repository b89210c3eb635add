// One screen picture (B, G, R, X) to YUV 4:2:0 per iteration: libyuv (GX_VideoConvert, what
// the encoder uses) against swscale with the settings the encoder used before (bicubic, full
// chroma input), at 1080p kept and scaled to the live output size 1280x720.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "GX_FFmpegPtr.h"
#include "GX_VideoConvert.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Picture {
    std::vector<std::uint8_t> bgrx = std::vector<std::uint8_t>(size_t(kW) * kH * 4);
    Picture() {
        // Something other than a flat colour: a gradient with some noise-like variation.
        for (size_t i = 0; i < bgrx.size(); ++i)
            bgrx[i] = std::uint8_t((i * 2654435761u) >> 24);
    }
};

struct Planes {
    std::vector<std::uint8_t> y, u, v;
    std::uint8_t* data[3];
    int stride[3];
    Planes(int w, int h)
        : y(size_t(w) * h), u(size_t((w + 1) / 2) * ((h + 1) / 2)), v(u.size()),
          data{y.data(), u.data(), v.data()}, stride{w, (w + 1) / 2, (w + 1) / 2} {}
};

void libyuv(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Picture picture;
    Planes out(w, h);
    GX::GX_VideoConvert convert(kW, kH, w, h);
    for (auto _ : state) {
        convert.convert(picture.bgrx.data(), kW * 4, out.data, out.stride);
        benchmark::DoNotOptimize(out.y.data());
    }
}

void swscale(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Picture picture;
    Planes out(w, h);
    GX::SwsPtr sws(sws_getContext(kW, kH, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P,
                                  SWS_BICUBIC | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
    const std::uint8_t* in[1] = {picture.bgrx.data()};
    const int inStride[1] = {kW * 4};
    for (auto _ : state) {
        sws_scale(sws.get(), in, inStride, 0, kH, out.data, out.stride);
        benchmark::DoNotOptimize(out.y.data());
    }
}

BENCHMARK(libyuv)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(swscale)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
