// The picture behind a 1200 × 800 screenshot's card of about 1300 × 900 pixels in the editor, as one
// step of a drag asks for it (the card one pixel wider or narrower each time), for the blurred
// screenshot (radius 40), a preset picture and a mesh gradient: the main thread's time per change, and
// the time until the new picture is there.
// Run by hand in a Release build: bin/bench_preview_screenshot_background.
#include "bench/ExportBenchSupport.h"

#include "app/model/project/Project.h"
#include "app/ui/editor/canvas/PreviewScreenshotBackground.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <functional>

namespace kestrovane {
namespace {

// Two halves of different colours, so the blur has an edge to soften.
QImage screenshot()
{
    QImage picture(1200, 800, QImage::Format_ARGB32);
    picture.fill(QColor(30, 60, 120));
    QPainter(&picture).fillRect(600, 0, 600, 800, QColor(240, 190, 90));
    return picture;
}

// Each step asks for the card's picture and waits, untimed, for the new one to arrive from the worker
// (so a few steps are enough); with `untilShown` the wait is timed too, so it gives the time from a
// change to its picture.
void changeBackground(benchmark::State& state, const std::function<void(ProjectLook&)>& choose, bool untilShown)
{
    static const QImage source = screenshot();
    Project project(*Url::fromString("file:///screenshots/shot.png"), 0, bench::NoStoredPreferences());
    project.mediaKind = MediaKind::screenshot;
    choose(project.look);
    MainExecutor executor(Clock::system());
    WorkerPool pool(1, "bench-backdrop");
    bool arrived = false;
    PreviewScreenshotBackground background(executor, [&pool](std::function<void()> work) { pool.submit(std::move(work)); }, [&] { arrived = true; });
    int step = 0;
    for (auto _ : state) {
        arrived = false;
        const QSize card(1300 + (++step % 2), 900);
        benchmark::DoNotOptimize(background.picture(project, source, card, 1400).constBits());
        if (!untilShown)
            state.PauseTiming();
        if (!executor.runUntil([&] { return arrived; }, 60))
            state.SkipWithError("no picture arrived");
        if (!untilShown)
            state.ResumeTiming();
    }
}

void blurredScreenshot(ProjectLook& look)
{
    look.canvasBackgroundMode = CanvasBackgroundMode::image;
    look.canvasBackgroundBlurRadius = 40;
}

void presetPicture(ProjectLook& look)
{
    look.canvasBackgroundMode = CanvasBackgroundMode::preset;
    look.canvasBackgroundPreset = CanvasBackgroundPreset::shadow6;
}

void meshGradient(ProjectLook& look)
{
    look.canvasBackgroundMode = CanvasBackgroundMode::meshGradient;
    CanvasMeshGradient mesh;
    mesh.baseColor = { 0.1, 0.12, 0.22, 1 };
    mesh.nodes = { { 0.2, 0.3, { 0.85, 0.35, 0.25, 1 } }, { 0.75, 0.4, { 0.25, 0.55, 0.9, 1 } }, { 0.5, 0.8, { 0.4, 0.8, 0.45, 1 } } };
    mesh.softness = 0.4;
    mesh.seed = 7;
    look.canvasMeshGradient = mesh;
}

BENCHMARK_CAPTURE(changeBackground, BlurredScreenshotOnTheMainThread, blurredScreenshot, false)->Unit(benchmark::kMicrosecond)->Iterations(8);
BENCHMARK_CAPTURE(changeBackground, PresetPictureOnTheMainThread, presetPicture, false)->Unit(benchmark::kMicrosecond)->Iterations(8);
BENCHMARK_CAPTURE(changeBackground, MeshGradientOnTheMainThread, meshGradient, false)->Unit(benchmark::kMicrosecond)->Iterations(8);
BENCHMARK_CAPTURE(changeBackground, BlurredScreenshotUntilShown, blurredScreenshot, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(changeBackground, PresetPictureUntilShown, presetPicture, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(changeBackground, MeshGradientUntilShown, meshGradient, true)->Unit(benchmark::kMillisecond);

}
}
