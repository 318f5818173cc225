// The caption lane on a long transcript: the bars it builds on every scroll, zoom or playback update,
// and one movement of a timing drag against every other cue's edges.

#include "app/ui/editor/timeline/CaptionTimingDrag.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace kestrovane {
namespace {

namespace Drag = CaptionTimingDrag;

// 5,000 cues of 0.6 s, 0.72 s apart, over an hour.
std::vector<TranscriptCaptionCue> hourOfCues()
{
    std::vector<TranscriptCaptionCue> cues;
    cues.reserve(5000);
    for (int index = 0; index < 5000; ++index) {
        const double start = index * 0.72;
        TranscriptCaptionCue cue { { Uuid::random(), Uuid::random(), Uuid::random(), 0 }, Uuid::random(), "caption", TranscriptTimeRange(start, start + 0.6),
            TranscriptTimeRange(start, start + 0.6), { Uuid::random() }, TranscriptCaptionCue::SplitBasis::complete };
        cues.push_back(std::move(cue));
    }
    return cues;
}

// At full zoom (200 points a second) a 1,200-point window in the middle of the hour.
void visibleBars(benchmark::State& state)
{
    const auto cues = hourOfCues();
    const Drag::Window window { 200, 1800 * 200, 1200 };
    for (auto _ : state) {
        const auto visible = Drag::visibleCues(cues, std::nullopt, window);
        double widths = 0;
        for (const auto index : visible)
            widths += Drag::barGeometry(Drag::displayedRange(cues[index], std::nullopt), window.pixelsPerSecond).width;
        benchmark::DoNotOptimize(widths);
    }
}
BENCHMARK(visibleBars);

void dragMovement(benchmark::State& state)
{
    const auto cues = hourOfCues();
    const auto& dragged = cues[2500];
    Drag::DragDraft draft { dragged.id, dragged.displayRange, TranscriptTimeRange(0, 3600), Drag::Edge::trailing, 200,
        Drag::snapTargets(cues, dragged.id, 1800), dragged.displayRange.start(), dragged.displayRange.end(), std::nullopt };
    double translation = 0;
    for (auto _ : state) {
        translation = translation > 40 ? 0 : translation + 1;
        benchmark::DoNotOptimize(Drag::move(draft, translation));
    }
}
BENCHMARK(dragMovement);

}
}
