// The recognised-text overlay of the annotation canvas over a screenshot full of text: building the
// line layouts of 300 lines with 3,000 fragments (goal under 3 ms), and one cached redraw of the
// overlay with the pointer over a line and 500 fragments selected across 50 lines, on a 1600 × 1000
// canvas at pixel ratio 2 (goal under 1 ms). Build in release and run by hand.
#include "app/editor/EditorViewModel.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/RecognizedTextLineLayoutBuilder.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kestrovane;

void application()
{
    static int argc = 1;
    static char name[] = "bench_recognized_text_layout";
    static char* argv[] = { name, nullptr };
    static QApplication made(argc, argv);
}

// A dense screen of five columns of 60 rows (the reading order tells rows apart from 0.015 of the
// image height on), 300 lines of 10 words, given in the recogniser's order from the bottom right, each
// line's words right to left, so the reading order has work to do.
std::vector<RecognizedTextLine> page()
{
    std::vector<RecognizedTextLine> lines;
    std::int64_t index = 0;
    for (int row = 59; row >= 0; --row) {
        for (int column = 4; column >= 0; --column) {
            const double top = 0.02 + row * 0.016;
            const double left = 0.02 + column * 0.196;
            RecognizedTextLine line { Uuid::random(), index, "line of words", { left, top, 0.18, 0.01 }, {} };
            for (int word = 9; word >= 0; --word)
                line.fragments.push_back({ Uuid::random(), line.id, index, word, "word ", { left + word * 0.018, top, 0.016, 0.01 } });
            lines.push_back(std::move(line));
            ++index;
        }
    }
    return lines;
}

void buildLayouts(benchmark::State& state)
{
    const std::vector<RecognizedTextLine> lines = page();
    for (auto _ : state) {
        auto layouts = RecognizedTextLineLayoutBuilder::buildWithin(lines, { 0, 50, 1600, 900 });
        benchmark::DoNotOptimize(layouts.data());
    }
}
BENCHMARK(buildLayouts)->Unit(benchmark::kMicrosecond);

void cachedRedraw(benchmark::State& state)
{
    application();
    test::VideoEditor editor { {}, { test::clipOver(0, 60) }, MediaKind::screenshot };
    ScreenshotTextRecognition& recognition = editor->screenshot().textRecognition();
    recognition.recognizedTextLines().set(page());
    editor->activeDrawTool.set(DrawTool::ocrText);
    AnnotationCanvasInputs inputs;
    inputs.contentSize = { 1600, 900 };
    inputs.canvasSize = { 1600, 1000 };
    inputs.contentOrigin = Point { 0, 50 };
    AnnotationCanvasView canvas(editor.editor, inputs);
    const Size size = canvas.effectiveCanvasSize();
    // Down the first column from the start of its 6th row to the start of its 56th: 50 lines, 500
    // fragments, the other columns' lines between them left out.
    const std::vector<RecognizedTextLineLayout>& layouts = canvas.recognizedTextLineLayouts(size);
    const RecognizedTextCaretLocation anchor { 5 * 5, 0 };
    const RecognizedTextLineLayout& last = layouts[55 * 5];
    canvas.updateRecognizedTextSelection(anchor, { last.textRect.minX() - 1, last.textRect.midY() }, layouts);
    if (recognition.selectedRecognizedTextFragments().size() != 500)
        state.SkipWithError("the selection is not 500 fragments");
    canvas.hover(Point { 400, layouts[20].textRect.midY() });
    if (layouts.size() != 300)
        state.SkipWithError("the page is not 300 lines");
    QImage target(3200, 2000, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    for (auto _ : state) {
        QPainter painter(&target);
        canvas.textRecognitionOverlay(painter, size);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(cachedRedraw)->Unit(benchmark::kMicrosecond);

}
