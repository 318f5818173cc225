// The automatic zoom analysis of an hour-long recording, with and without the follow camera. The goal:
// an hour of 120 Hz pointer track analysed with the follow camera in at most 0.15 s of CPU, in time
// that grows with the length of the track, also when it holds hundreds of drags.

#include "app/zoom/ZoomAnalyzerAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kestrovane;

namespace {

// An hour of pointer track at 120 samples a second: the pointer glides between places on the screen
// and clicks once it arrives, every few seconds, sometimes twice in quick succession. With `drags`, one
// glide in four is made with the button held, as when moving a window or selecting text.
CursorRecording syntheticHour(bool drags)
{
    constexpr double rate = 120;
    constexpr double seconds = 3600;
    std::vector<CursorSample> samples;
    samples.reserve(static_cast<std::size_t>(seconds * rate) + 1);
    Point from { 0.5, 0.5 };
    Point to { 0.5, 0.5 };
    double legStart = 0;
    double legLength = 4;
    bool dragging = false;
    unsigned seed = 12345;
    auto nextRandom = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xffff) / 65535.0;
    };
    for (std::size_t index = 0; index <= static_cast<std::size_t>(seconds * rate); ++index) {
        double time = index / rate;
        if (time >= legStart + legLength) {
            from = to;
            to = { 0.05 + 0.9 * nextRandom(), 0.05 + 0.9 * nextRandom() };
            legStart = time;
            legLength = 2 + 10 * nextRandom();
            dragging = drags && nextRandom() < 0.25;
        }
        double progress = std::min((time - legStart) / 0.8, 1.0);
        double eased = progress * progress * (3 - 2 * progress);
        CursorSample sample;
        sample.timestamp = time;
        sample.x = from.x + (to.x - from.x) * eased;
        sample.y = from.y + (to.y - from.y) * eased;
        double sinceArrival = time - legStart - 1.0;
        sample.isPressed = (sinceArrival >= 0 && sinceArrival < 0.1) || (legLength > 9 && sinceArrival >= 0.4 && sinceArrival < 0.5)
            || (dragging && progress < 1);
        samples.push_back(sample);
    }
    return CursorRecording(rate, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
}

void analyzeAnHour(benchmark::State& state)
{
    static const CursorRecording plain = syntheticHour(false);
    static const CursorRecording withDrags = syntheticHour(true);
    const CursorRecording& recording = state.range(1) != 0 ? withDrags : plain;
    ZoomAnalyzer::Config config = ZoomAnalyzer::Config::builtIn(1.525, 0.72);
    config.followCameraEnabled = state.range(0) != 0;
    for (auto _ : state) {
        auto result = ZoomAnalyzer::analyzeWithDiagnostics(recording, std::nullopt, config);
        benchmark::DoNotOptimize(result.spans.data());
        state.counters["spans"] = static_cast<double>(result.spans.size());
        state.counters["drags"] = static_cast<double>(recording.displayDragSegments().size());
    }
}

}

BENCHMARK(analyzeAnHour)->ArgsProduct({ { 0, 1 }, { 0, 1 } })->ArgNames({ "follow", "drags" })->Unit(benchmark::kMillisecond)->Iterations(1);
