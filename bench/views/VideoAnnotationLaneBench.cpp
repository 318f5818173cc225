#include "app/editor/EditorViewModel.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneInteraction.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"
#include "app/ui/editor/annotations/tests/VideoAnnotationLaneTestModel.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "platform/exec/Clock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

// Goals: a hit test over 2,000 chips, 200 overflow pills and 2,000 click markers under 20 µs; one drag
// update against 2,000 snap targets under 50 µs; a paint of the lane with 2,000 chips, 200 pills and
// 2,000 dots into a picture at device-pixel ratio 2 under 8 ms.

namespace kestrovane {
namespace {

constexpr double scale = 100;

VideoAnnotationLaneContext crowdedLane()
{
    VideoAnnotationLaneContext context;
    context.pixelsPerSecond = scale;
    context.viewportWidth = 1200;
    for (int i = 0; i < 2000; ++i) {
        const double start = i * 0.5;
        context.layout.chips.push_back({ .key = {}, .memberIDs = { Uuid::random() }, .displayRange = { start, start + 0.4 }, .row = i % 3 });
        context.markers.push_back({ .id = i, .displayTime = start + 0.45, .position = { 0.5, 0.5 } });
    }
    for (int i = 0; i < 200; ++i) {
        const double start = i * 5 + 0.2;
        context.layout.overflow.push_back({ .chips = { context.layout.chips[i] }, .displayRange = { start, start + 1 }, .row = 2 });
    }
    context.layout.rowCount = 3;
    return context;
}

void hitTest(benchmark::State& state)
{
    const auto context = crowdedLane();
    double x = 0;
    for (auto _ : state) {
        // Walks the lane in the dot band, over chips, gaps and dots.
        x = x > 100000 ? 0 : x + 7.3;
        benchmark::DoNotOptimize(VideoAnnotationLaneInteractor::target({ x, 16 }, context));
    }
}
BENCHMARK(hitTest);

struct NoCursor final : LaneCursorSink {
    void setLaneCursor(Qt::CursorShape) override { }
};

void dragUpdate(benchmark::State& state)
{
    ManualClock clock;
    MainExecutor executor { clock };
    executor.bindToCurrentThread();
    DSHaptics haptics { clock, [](DSHaptics::Pattern) { } };
    NoCursor cursor;
    VideoAnnotationLaneTestModel model;
    model.bounds = { 0, 10000 };
    const Uuid id = model.add(10, 12);
    for (int i = 0; i < 2000; ++i)
        model.targets.push_back({ i * 2.5, VideoAnnotationSnapKind::click });
    VideoAnnotationLaneContext context;
    context.pixelsPerSecond = scale;
    context.viewportWidth = 1e9;
    context.layout.chips = { model.chip({ id }) };
    VideoAnnotationLaneInteractor interactor { model, { executor, haptics, cursor, [] { return 0.5; } } };
    const Point start { 1100, 16 };
    interactor.dragChanged({ .startLocation = start, .location = start, .translation = {} }, context);
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 50000 ? 0 : dx + 3.7;
        interactor.dragChanged({ .startLocation = start, .location = { start.x + dx, start.y }, .translation = { dx, 0 } }, context);
        model.calls.clear();
        model.seeks.clear();
    }
}
BENCHMARK(dragUpdate);

void paintCrowdedLane(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_video_annotation_lane";
    static char* argv[] = { name, nullptr };
    static QApplication application(argc, argv);
    test::VideoEditor video({}, { test::clipOver(0, 1200) });
    video->activeDrawTool.set(DrawTool::select);
    VideoAnnotationLaneView lane(*video, {});
    lane.setReduceMotionOverride(true);
    auto context = crowdedLane();
    lane.resize(1200, static_cast<int>(VideoAnnotationLaneView::height(context.layout.rowCount)));
    lane.setInputs({ context.layout, 1200 * scale, scale, 0, 0, 1200 });
    QImage picture(lane.size() * 2, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(2);
    for (auto _ : state) {
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        lane.paint(painter);
    }
}
BENCHMARK(paintCrowdedLane)->Unit(benchmark::kMillisecond);

}
}
