// The preview's blurred-video background for a 1600 × 1000 canvas from a 1080p frame: at a quarter of
// the size, as while playing or editing, and in full, as at rest, each at the default blur radius of 40
// on the calling thread. The goals: 5 ms at a quarter, 60 ms in full. Run by hand in a Release build:
// bin/bench_preview_background.
#include "app/ui/editor/preview/VideoPreviewBackgroundCache.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace kestrovane {
namespace {

PreviewFrameImage decodedFrame()
{
    auto picture = std::make_shared<QImage>(1920, 1080, QImage::Format_RGB32);
    QPainter painter(picture.get());
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor(20, 40, 90));
    gradient.setColorAt(1, QColor(230, 200, 120));
    painter.fillRect(picture->rect(), gradient);
    painter.end();
    return PreviewFrameImage::of(std::move(picture));
}

void renderBackgrounds(benchmark::State& state, double scale)
{
    static const PreviewFrameImage frame = decodedFrame();
    for (auto _ : state) {
        const QImage picture = VideoPreviewBackgroundCache::render(frame, { 1600, 1000 }, 40, scale);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void BM_QuarterScaleBackground(benchmark::State& state)
{
    renderBackgrounds(state, 0.25);
}

void BM_FullScaleBackground(benchmark::State& state)
{
    renderBackgrounds(state, 1);
}

BENCHMARK(BM_QuarterScaleBackground)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_FullScaleBackground)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}
}
