// What the screen item's preview costs per frame at 1920×1080: the copy on the grabber thread and
// the paint on the GUI thread, for the picture kept at full size and painted source-atop (the
// peer: how the preview was drawn before) and for the picture shrunk to the resolution a
// 768-pixel-wide view shows (by 2) or a 384-pixel-wide one (by 4), painted source-over.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <vector>

#include "PreviewImage.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrameBytes = kWidth * kHeight * 4;

std::vector<char> testFrame() {
    std::vector<char> frame(kFrameBytes);
    for (int i = 0; i < kFrameBytes; ++i)
        frame[i] = static_cast<char>((i * 7) ^ (i >> 11));
    return frame;
}

// A view of the given width showing the whole frame, as the preview view does after fitting.
struct View {
    explicit View(int width, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver)
        : surface(width, width * kHeight / kWidth, QImage::Format_ARGB32_Premultiplied),
          mode(mode) {
        surface.fill(QColor(225, 225, 225));
    }
    void paint(PreviewImage* preview) {
        QPainter painter(&surface);
        painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        const double scale = static_cast<double>(surface.width()) / kWidth;
        painter.scale(scale, scale);
        painter.setCompositionMode(mode);
        preview->paint(&painter, QRectF(0, 0, kWidth, kHeight));
    }
    QImage surface;
    QPainter::CompositionMode mode;
};

// Arguments: view width (1920 keeps the picture at full size), shrink the picture is kept at.
void BM_PreviewWrite(benchmark::State& state) {
    const std::vector<char> frame = testFrame();
    PreviewImage preview;
    preview.reset(QSize(kWidth, kHeight));
    View view(static_cast<int>(state.range(0)));
    view.paint(&preview);
    for (auto _ : state) {
        // A frame is only copied over a picture that has been shown.
        state.PauseTiming();
        view.paint(&preview);
        state.ResumeTiming();
        benchmark::DoNotOptimize(preview.write(frame.data(), kFrameBytes));
    }
    state.counters["shrink"] = preview.shrink();
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// Arguments: view width, 1 for the peer. The peer paints a full-size picture into the same view:
// the picture is written before the first paint at that size, and no write follows to shrink it.
void BM_PreviewPaint(benchmark::State& state) {
    const std::vector<char> frame = testFrame();
    const bool fullSize = state.range(1) != 0;
    PreviewImage preview;
    preview.reset(QSize(kWidth, kHeight));
    View view(static_cast<int>(state.range(0)), fullSize ? QPainter::CompositionMode_SourceAtop
                                                         : QPainter::CompositionMode_SourceOver);
    if (!fullSize)
        view.paint(&preview);
    preview.write(frame.data(), kFrameBytes);
    for (auto _ : state)
        view.paint(&preview);
    state.counters["picture_width"] = preview.snapshot().width();
}

}  // namespace

BENCHMARK(BM_PreviewWrite)
    ->Args({1920})
    ->Args({768})
    ->Args({384})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewPaint)
    ->Args({768, 1})
    ->Args({768, 0})
    ->Args({384, 1})
    ->Args({384, 0})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
