// The annotation canvas's committed pass: 150 annotations of mixed kinds (20 texts, 20 numbers and 10
// freehand strokes of 200 points among them) drawn onto a 1600 × 1000 canvas at pixel ratio 2, as every
// repaint of a busy screenshot does; goal under 8 ms. And the topmost hit among 500 annotations at a
// point over none of them, the worst case of a pointer move; goal under 100 µs.
#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace kestrovane;

const AnnotationCanvasGeometry geometry { { 0, 0, 1600, 1000 }, 1 };

// One for the whole run: the shared text layouts keep fonts of the application that made them.
void application()
{
    static int argc = 1;
    static char name[] = "bench_annotation_canvas_draw";
    static char* argv[] = { name, nullptr };
    static QGuiApplication made(argc, argv);
}

Annotation annotationNumber(int index)
{
    const double x = 0.05 + 0.9 * std::fmod(index * 0.618, 1.0);
    const double y = 0.05 + 0.9 * std::fmod(index * 0.382, 1.0);
    const Point start { x, y };
    const Point end { std::min(0.98, x + 0.08), std::min(0.98, y + 0.06) };
    Annotation made { .id = Uuid::random(), .color = { 0.9, 0.2, 0.2, 1 }, .lineWidth = 0.004 };
    switch (index % 15) {
    case 0:
    case 1:
        made.kind = Annotation::Text { "Note " + std::to_string(index), start, 0.03 };
        break;
    case 2:
    case 3:
        made.kind = Annotation::Number { index, start, 0.03 };
        break;
    case 4: {
        Annotation::Freehand stroke;
        for (int step = 0; step < 200; ++step)
            stroke.points.push_back({ x + 0.0004 * step, y + 0.02 * std::sin(step * 0.1) });
        made.kind = std::move(stroke);
        break;
    }
    case 5:
    case 6:
        made.kind = Annotation::Arrow { start, end };
        break;
    case 7:
    case 8:
        made.kind = Annotation::Rectangle { start, end };
        break;
    case 9:
    case 10:
        made.kind = Annotation::RoundedRectangle { start, end };
        break;
    case 11:
    case 12:
        made.kind = Annotation::Ellipse { start, end };
        break;
    case 13:
        made.kind = Annotation::Line { start, end };
        break;
    default:
        made.kind = Annotation::Mosaic { start, end };
        break;
    }
    return made;
}

std::vector<Annotation> annotations(int count)
{
    std::vector<Annotation> made;
    for (int index = 0; index < count; ++index)
        made.push_back(annotationNumber(index));
    return made;
}

void committedPass(benchmark::State& state)
{
    application();
    const std::vector<Annotation> drawn = annotations(150);
    QImage canvas(3200, 2000, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Annotation& annotation : drawn)
            AnnotationCanvasDrawing::drawAnnotation(painter, annotation, geometry);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(committedPass)->Unit(benchmark::kMillisecond);

void firstHitAmong500(benchmark::State& state)
{
    application();
    const std::vector<Annotation> listed = annotations(500);
    // Lay the texts out once, as the first repaint does.
    AnnotationCanvasHitTesting::firstHit(listed, std::nullopt, geometry, { 1600, 1000 }, { -500, -500 });
    for (auto _ : state)
        benchmark::DoNotOptimize(AnnotationCanvasHitTesting::firstHit(listed, std::nullopt, geometry, { 1600, 1000 }, { -500, -500 }));
}
BENCHMARK(firstHitAmong500)->Unit(benchmark::kMicrosecond);

}
