// The per-frame cost of composing a styled full-HD export frame into a reused buffer, one core: a
// bordered, shadowed, rounded card on a gradient, a moving 1.6× zoom, the cursor with a click ring, a
// shortcut row and an arrow. Goal: at most 6 ms median in an optimised build, 10 ms with a background
// that follows the video. Run by hand:
//   bench_frame_compositor --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "app/model/project/Project.h"
#include "app/render/ExportFrameCompositor.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/image/ImageFormat.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace kestrovane;

namespace {

class NoStoredPreferences final : public DefaultsReading {
public:
    std::optional<DefaultsValue> value(std::string_view) const override { return std::nullopt; }
};

// Text is laid out through the font database, which needs a running GUI application.
void ensureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_frame_compositor";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* const application = new QGuiApplication(argc, argv);
    (void)application;
}

QImage sourceFrame()
{
    QImage frame(1920, 1080, imagePixelFormat);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] = qRgba(x % 256, y % 256, (x ^ y) % 256, 255);
    }
    return frame;
}

CursorSample sample(double time, double x, double y, bool pressed)
{
    CursorSample s;
    s.timestamp = time;
    s.x = x;
    s.y = y;
    s.isPressed = pressed;
    return s;
}

Project styledProject(CanvasBackgroundMode background)
{
    Project project(*Url::fromString("file:///recordings/bench.mov"), 10, NoStoredPreferences());
    project.look = ProjectLook::plain();
    project.look.canvasBackgroundMode = background;
    project.look.canvasBackgroundBlurRadius = 30;
    project.look.canvasScale = 0.85;
    project.look.contentCornerRadius = 12;
    project.look.contentShadowEnabled = true;
    project.look.contentShadowOpacity = 0.5;
    project.look.contentShadowRadius = 30;
    project.look.contentShadowOffsetY = 10;
    project.look.contentBorderEnabled = true;
    ZoomSpan span;
    span.startTime = 0;
    span.endTime = 10;
    span.zoomLevel = 1.6;
    span.mode = ZoomMode::automatic;
    project.zoomSpans = { span };
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 600; ++index)
        samples.push_back(sample(index / 60.0, 0.3 + index / 1500.0, 0.4 + index / 3000.0, index % 120 < 6));
    project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, samples);
    project.clickHighlightEnabled = true;
    project.keystrokeOverlayEnabled = true;
    project.keystrokeRecording = KeystrokeRecording {};
    for (int index = 0; index < 10; ++index)
        project.keystrokeRecording->events.push_back(KeystrokeEvent { index * 1.0, 40, 0x100 | 0x200, "K" });
    Clip clip;
    clip.sourceStart = 0;
    clip.sourceEnd = 10;
    clip.availableStart = 0;
    clip.availableEnd = 10;
    project.clips = { clip };
    Annotation arrow;
    arrow.kind = Annotation::Arrow { { 0.2, 0.7 }, { 0.45, 0.5 } };
    arrow.color = { 1, 0.3, 0.2, 1 };
    arrow.lineWidth = 0.006;
    VideoAnnotationTiming timing;
    timing.sourceStart = 0;
    timing.sourceEnd = 10;
    arrow.videoTiming = timing;
    project.annotations = { arrow };
    return project;
}

void compose(benchmark::State& state, CanvasBackgroundMode background)
{
    ensureGuiApplication();
    const Project project = styledProject(background);
    auto resources = ExportFrameCompositor::makeFrameRenderResources(project, { 1920, 1080 }, { 1920, 1080 }, { 1920, 1080 }, std::nullopt,
        BlurBackgroundExportMode::followStandard, 0);
    const ExtentImage frame(sourceFrame());
    QImage output(1920, 1080, imagePixelFormat);
    double time = 0.5;
    for (auto _ : state) {
        ExportFrameCompositor::renderProcessedVideoFrame(frame, time, time, time, *resources, output);
        benchmark::DoNotOptimize(output.constBits());
        time += 1.0 / 60;
        if (time > 9)
            time = 0.5;
    }
}

void styledGradientFrame(benchmark::State& state)
{
    compose(state, CanvasBackgroundMode::gradient);
}

void styledFollowingBackgroundFrame(benchmark::State& state)
{
    compose(state, CanvasBackgroundMode::image);
}

}

BENCHMARK(styledGradientFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(styledFollowingBackgroundFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
