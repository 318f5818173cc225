// The export sheet's video preview: the source frame at a key frame of a 1080p H.264 recording,
// decoded straight into the box that a thumbnail fitted to 960 × 540 needs. Goal: a median of at most
// 30 ms on one core, the decoded picture never larger than 960 × 540 (the decoded counters). Run by hand:
//   taskset -c 1 bench_export_preview --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "ExportBenchSupport.h"

#include "app/render/export/ExportPreviewRenderer.h"

#include <benchmark/benchmark.h>

using namespace kestrovane;

static void thumbnailSourceFrameAtKeyFrame(benchmark::State& state)
{
    const auto recording = bench::generatedRecording(2);
    const Project project = bench::styledProject(recording, 2);
    const Size limit { 960, 540 };
    QImage decoded;
    for (auto _ : state) {
        auto frame = ExportPreviewRenderer::loadVideoSourceFrame(project, 0, ExportPreset::automatic, limit, {});
        if (!frame) {
            state.SkipWithError("no frame decoded");
            return;
        }
        decoded = std::move(frame->image);
        benchmark::DoNotOptimize(decoded.constBits());
    }
    if (decoded.width() > limit.width || decoded.height() > limit.height)
        state.SkipWithError("decoded larger than the thumbnail needs");
    state.counters["decodedWidth"] = decoded.width();
    state.counters["decodedHeight"] = decoded.height();
}
BENCHMARK(thumbnailSourceFrameAtKeyFrame)->Unit(benchmark::kMillisecond);
