// One display tick of the playing timeline playhead over a project of 1,000 clips: the clock read, the
// composition time mapped to the timeline's display time, the hide test, the auto-scroll decision and the
// move of the strip widget. The goal: under 20 µs, with no allocation ("allocations" per tick stays 0;
// counted where the allocator can be wrapped, so not under a sanitizer). The editor model's own clock
// extrapolation is a few arithmetic steps and is left out. Run by hand: bin/bench_timeline_playhead_tick.
#include "../preview/AllocationCounter.h"
#include "app/model/timeline/Clip.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/editor/timeline/TimelinePlayheadAutoScroll.h"
#include "platform/exec/Clock.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace kestrovane {
namespace {

std::vector<Clip> thousandClips()
{
    std::vector<Clip> clips(1000);
    double start = 0;
    for (std::size_t index = 0; index < clips.size(); ++index) {
        Clip& clip = clips[index];
        clip.sourceStart = double(index) * 2;
        clip.sourceEnd = clip.sourceStart + 1.5;
        clip.speedMultiplier = index % 3 == 0 ? 2 : 1;
        clip.startTime = start;
        start += (clip.sourceEnd - clip.sourceStart) / clip.speedMultiplier;
        clip.endTime = start;
    }
    return clips;
}

void BM_PlayheadTick(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_timeline_playhead_tick";
    char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QWidget host;
    host.resize(1224, 200);
    auto* strip = new QWidget(&host);
    strip->setGeometry(0, 0, 28, 150);
    host.show();

    const std::vector<Clip> clips = thousandClips();
    const double duration = clips.back().endTime;
    const double timelineWidth = 20'000;
    const double viewportWidth = 1200;
    const SystemClock clock;
    const double start = clock.continuousNow();
    double offset = 0;
    std::uint64_t allocations = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocationCounter::count();
        // The composition time runs over the whole project, so every clip is searched in turn.
        const double t = std::fmod(clock.continuousNow() - start, 1) * duration;
        const double d = TimeMapping::compositionToDisplay(t, clips);
        const double contentX = timelineWidth / std::max(0.1, duration) * d;
        const double x = contentX - offset;
        const bool shown = -14 <= x && x <= viewportWidth + 14;
        strip->move(static_cast<int>(std::lround(12 + x - 14)), 0);
        strip->setVisible(shown);
        if (const auto target = TimelinePlayheadAutoScroll::target(contentX, viewportWidth, timelineWidth, offset))
            offset = *target;
        allocations += AllocationCounter::count() - before;
        ++ticks;
    }
    state.counters["allocations"] = AllocationCounter::isAvailable() ? double(allocations) / double(std::max<std::int64_t>(ticks, 1)) : -1;
}
BENCHMARK(BM_PlayheadTick)->Unit(benchmark::kMicrosecond);

}
}

BENCHMARK_MAIN();
