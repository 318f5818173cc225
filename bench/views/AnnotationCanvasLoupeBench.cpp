// The annotation canvas's lens and highlight effects as a screenshot repaint draws them: one redraw of
// a 400 × 400-point loupe at magnification 2 over a 3840 × 2160 screenshot with 8 mosaic regions (their
// pixelated copy redrawn inside the lens), on a 1600 × 1000 canvas at pixel ratio 2; goal under 6 ms.
// And the highlight scrim with 10 highlights on the same canvas; goal under 2 ms.
#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace kestrovane;

void application()
{
    static int argc = 1;
    static char name[] = "bench_annotation_canvas_loupe";
    static char* argv[] = { name, nullptr };
    static QApplication made(argc, argv);
}

// A screenshot with fine detail, so scaling it is real work.
std::shared_ptr<QImage> screenshot(QColor ink)
{
    auto image = std::make_shared<QImage>(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::white);
    QPainter painter(image.get());
    for (int y = 0; y < 2160; y += 24)
        painter.fillRect(0, y, 3840, 12, ink);
    for (int x = 0; x < 3840; x += 40)
        painter.fillRect(x, 0, 6, 2160, Qt::darkGray);
    return image;
}

// The content (1600 × 900 points, the screenshot's shape) centred on the 1600 × 1000 canvas.
struct LoupeScene {
    test::VideoEditor editor { {}, { test::clipOver(0, 60) }, MediaKind::screenshot };
    std::unique_ptr<AnnotationCanvasView> canvas;
    QImage target { 3200, 2000, QImage::Format_ARGB32_Premultiplied };

    LoupeScene()
    {
        application();
        editor->sourceImage.set(screenshot(QColor(40, 90, 160)));
        editor->annotations().pixelatedImage().set(screenshot(QColor(200, 60, 60)));
        std::vector<Rect> regions;
        for (int index = 0; index < 8; ++index)
            regions.push_back({ 0.05 + 0.11 * index, 0.1 + 0.08 * index, 0.12, 0.15 });
        editor->annotations().mosaicRegions().set(regions);
        AnnotationCanvasInputs inputs;
        inputs.contentSize = { 1600, 900 };
        inputs.canvasSize = { 1600, 1000 };
        inputs.contentOrigin = Point { 0, 50 };
        canvas = std::make_unique<AnnotationCanvasView>(editor.editor, inputs);
        target.setDevicePixelRatio(2);
    }
};

void loupeRedraw(benchmark::State& state)
{
    LoupeScene scene;
    const AnnotationCanvasGeometry geometry = scene.canvas->annotationGeometry();
    // 400 × 400 points from (500, 200) of the content, over four of the regions.
    const Point start { 500.0 / 1600, 200.0 / 900 };
    const Point end { 900.0 / 1600, 600.0 / 900 };
    for (auto _ : state) {
        QPainter painter(&scene.target);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.canvas->drawLoupe(painter, start, end, 2, geometry);
        painter.end();
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}
BENCHMARK(loupeRedraw)->Unit(benchmark::kMillisecond);

void highlightScrim(benchmark::State& state)
{
    LoupeScene scene;
    const AnnotationCanvasGeometry geometry = scene.canvas->annotationGeometry();
    std::vector<Annotation> highlights;
    for (int index = 0; index < 10; ++index) {
        const double x = 0.04 + 0.09 * index;
        const double y = 0.05 + 0.085 * index;
        highlights.push_back(test::annotationOfKind(Annotation::Highlight { { x, y }, { x + 0.12, y + 0.1 } }));
    }
    for (auto _ : state) {
        QPainter painter(&scene.target);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.canvas->drawHighlightEffects(painter, highlights, geometry);
        painter.end();
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}
BENCHMARK(highlightScrim)->Unit(benchmark::kMillisecond);

}
