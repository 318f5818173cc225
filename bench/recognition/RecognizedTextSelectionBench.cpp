// One pointer move of a text selection drag over a screenshot full of text: the line under the pointer,
// the range, the lines it covers with their highlight, and the fragments it selects.

#include "app/editor/screenshot/RecognizedTextLineLayoutBuilder.h"
#include "app/editor/screenshot/RecognizedTextSelectionEngine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace kestrovane {
namespace {

// 200 lines of 20 words on a 2000 × 4000 point canvas.
std::vector<RecognizedTextLineLayout> page()
{
    std::vector<RecognizedTextLine> lines;
    for (int row = 0; row < 200; ++row) {
        RecognizedTextLine line { Uuid::random(), row, "line", { 0.05, 0.002 + row * 0.005, 0.9, 0.004 }, {} };
        for (int word = 0; word < 20; ++word)
            line.fragments.push_back({ Uuid::random(), line.id, row, word, "word", { 0.05 + word * 0.045, 0.002 + row * 0.005, 0.04, 0.004 } });
        lines.push_back(std::move(line));
    }
    return RecognizedTextLineLayoutBuilder::build(lines, { 2000, 4000 });
}

void dragUpdate(benchmark::State& state)
{
    const auto layouts = page();
    const RecognizedTextCaretLocation anchor { 20, 3 };
    // Down to the middle of the 120th line: a hundred lines covered.
    const Point pointer { 1000, layouts[120].textRect.midY() };
    for (auto _ : state) {
        const auto range = RecognizedTextSelectionEngine::selectionRange(anchor, pointer, layouts);
        auto fragments = RecognizedTextSelectionEngine::selectedFragments(*range, layouts);
        auto rects = RecognizedTextSelectionEngine::selectionRects(*range, layouts);
        benchmark::DoNotOptimize(fragments.data());
        benchmark::DoNotOptimize(rects.data());
    }
}
BENCHMARK(dragUpdate);

}
}
