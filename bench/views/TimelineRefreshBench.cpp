// One layout of the editor's timeline over a long project: TimelineView::refresh with 2,000, 20,000 and
// 200,000 clips, the playhead moved before each so that every clip bar's trim targets change (the most
// a refresh has to redo). The goal: a refresh grows no faster than n log n in the clips (the complexity
// line Google Benchmark fits below the three sizes), so a long timeline never freezes the window. The
// first layout, which makes the bars, is timed on its own. Run by hand: bin/bench_timeline_refresh.
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/timeline/TimelineBindings.h"
#include "app/ui/editor/timeline/TimelineView.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace kestrovane {
namespace {

// Clips cut from one long recording, each 0.9 s of source a second apart, laid end to end.
std::vector<Clip> clipsCutFromOneRecording(std::size_t count)
{
    std::vector<Clip> clips;
    clips.reserve(count);
    double start = 0;
    for (std::size_t index = 0; index < count; ++index) {
        Clip clip = test::clipOver(double(index), double(index) + 0.9);
        clip.availableStart = 0;
        clip.availableEnd = double(count);
        clip.startTime = start;
        start += 0.9;
        clip.endTime = start;
        clips.push_back(std::move(clip));
    }
    return clips;
}

void BM_TimelineRefresh(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    test::VideoEditor video({}, clipsCutFromOneRecording(count));
    TimelineBindings bindings;
    QWidget window;
    window.resize(1224, 400);
    auto* timeline = new TimelineView(video.editor, bindings, [](double) {}, TimelineConfiguration {}, &window);
    timeline->setGeometry(0, 0, 1224, 300);
    timeline->refresh();
    double playhead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the event loop would have delivered between two layouts.
        QCoreApplication::sendPostedEvents();
        playhead = playhead > 10 ? 0 : playhead + 0.5;
        video->playback().seek(playhead);
        state.ResumeTiming();
        timeline->refresh();
    }
    QCoreApplication::sendPostedEvents();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TimelineRefresh)->Arg(2'000)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Complexity();

// The first layout of an opened project: the timeline made, its bars made and laid out, as the editor
// window shows it; the view's end is left out.
void BM_TimelineFirstLayout(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    test::VideoEditor video({}, clipsCutFromOneRecording(count));
    TimelineBindings bindings;
    QWidget window;
    window.resize(1224, 400);
    for (auto _ : state) {
        auto* timeline = new TimelineView(video.editor, bindings, [](double) {}, TimelineConfiguration {}, &window);
        timeline->setGeometry(0, 0, 1224, 300);
        timeline->refresh();
        state.PauseTiming();
        delete timeline;
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TimelineFirstLayout)->Arg(2'000)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Complexity();

}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
