// The throughput and memory of an MP4 export: a 1080p60 recording with stereo AAC exported as H.264 at
// its average bit rate through the whole writer (decode, resize, compose with a card, shadow and rounded
// corners, the picture's own planes inside the card and BGRA to 4:2:0 around them, libx264, AAC with
// de-hiss, durable commit). Goal: frames/s at least 0.9 × what
// `ffmpeg` reaches with the same encoder options (the label prints them; run
//   ffmpeg -i <recording> <options> -c:a aac -b:a 128k -f mp4 -y /tmp/out.mp4
// and compare its fps), and the peak memory of the 120 s export within 10 % of the 20 s one. On a busy
// machine, where the wall clock says little, "CPU ms/frame" set against ffmpeg's user + system time per
// frame (from /usr/bin/time) compares the work each does. ffmpegReencode runs that ffmpeg command with
// the options of the styled export under the cursor, in a child that inherits this process's
// processors, so that `taskset -c 0,1 bench_mp4_export --benchmark_filter='UnderTheCursor/20|ffmpeg'`
// sets both sides side by side on the same cores (its peak RSS is ffmpeg's own). On a virtual machine
// whose host takes back the memory its guest frees, the side that runs first in a process also pays for
// memory touched anew (here as much as a second of a 20 s export); each side in a process of its own,
// one straight after the other, treats both alike. Run by hand, each length in a process of its own, as
// the peak RSS counter is the whole process's:
//   bench_mp4_export --benchmark_filter=mp4Export/20
//   bench_mp4_export --benchmark_filter=mp4Export/120
//   bench_mp4_export --benchmark_filter=mp4ExportThroughBgra/20
#include "ExportBenchSupport.h"
#include "ExportConfigurationCapture.h"

#include "app/render/export/ExportProgressCoordinator.h"
#include "app/render/export/ExportVideoEncoderOptions.h"
#include "app/render/export/VideoExporter.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace kestrovane;
using namespace kestrovane::bench;

namespace {

const ExportEncodeAttempt h264 = ExportFailurePolicy::encodeAttemptCandidates[1];

// The options the export's encoder is given, as ffmpeg's command line spells them.
std::string ffmpegOptions(const VideoWriterPipeline::Configuration& configuration)
{
    std::string text;
    auto format = VideoWriterPixelBufferFormat::preferred(configuration.videoCodec, false);
    for (const auto& argument : VideoEncoderOptionMapping::commandLineArguments(ExportVideoEncoderOptions::codecType(configuration.videoCodec),
             ExportVideoEncoderOptions::fromPlan(configuration.compressionPlan, format)))
        text += argument + " ";
    return text;
}

// Exports the styled card, the picture's own planes passed to the encoder where it shows as it is
// unless `passesPlanarPictures` is off, and with the pointer and a zoom span `underTheCursor`.
void exportStyledCard(benchmark::State& state, bool passesPlanarPictures, bool underTheCursor = false)
{
    prepareExportEnvironment();
    const int seconds = static_cast<int>(state.range(0));
    const auto source = generatedRecording(seconds);
    const Project project = underTheCursor ? styledProjectUnderTheCursor(source, seconds) : styledProject(source, seconds);
    SystemClock clock;
    MainExecutor timers { clock };
    std::int64_t frames = 0;
    double processorTime = 0;
    double allocationsAfterFirstSecond = 0;
    for (auto _ : state) {
        const auto output = benchFolder() / "export.mp4";
        std::filesystem::remove(output);
        const Url outputURL = Url::fileUrl(output.string());
        auto lease = ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.acquire(outputURL); });
        auto configuration = exportConfiguration(project, outputURL, *lease, h264, 80);
        state.SetLabel("ffmpeg options: " + ffmpegOptions(configuration));
        ExportProgressCoordinator progress("mp4", [](double) {}, clock);
        VideoWriterPipeline::Environment environment;
        environment.finishTimers = &timers;
        environment.passesPlanarPictures = passesPlanarPictures;
        const double processorStart = processorSeconds();
        const auto result = VideoWriterPipeline::write(configuration, progress, { [] { return false; } }, {}, environment);
        frames += result.frameCount;
        allocationsAfterFirstSecond += static_cast<double>(result.framePathAllocationsAfterFirstSecond.value_or(0));
        processorTime += processorSeconds() - processorStart;
        ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(*lease); });
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["CPU ms/frame"] = frames > 0 ? 1000 * processorTime / static_cast<double>(frames) : 0;
    state.counters["peak RSS MiB"] = static_cast<double>(peakResidentKilobytes()) / 1024;
    state.counters["allocations after 1 s"] = allocationsAfterFirstSecond;
}

void mp4Export(benchmark::State& state)
{
    exportStyledCard(state, true);
}

// The same with the whole picture composed in BGRA and converted back, for the pair before and after.
void mp4ExportThroughBgra(benchmark::State& state)
{
    exportStyledCard(state, false);
}

// The styled card with the pointer drawn and one zoom span: every frame composed whole in BGRA.
void mp4ExportUnderTheCursor(benchmark::State& state)
{
    exportStyledCard(state, true, true);
}

// ffmpeg decoding the recording and coding it again with the options of the styled export under the
// cursor, and its audio as AAC.
void ffmpegReencode(benchmark::State& state)
{
    prepareExportEnvironment();
    const int seconds = static_cast<int>(state.range(0));
    const auto source = generatedRecording(seconds);
    const auto output = benchFolder() / "ffmpeg.mp4";
    const Url outputURL = Url::fileUrl(output.string());
    std::string options;
    {
        auto lease = ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.acquire(outputURL); });
        options = ffmpegOptions(exportConfiguration(styledProjectUnderTheCursor(source, seconds), outputURL, *lease, h264, 80));
        ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(*lease); });
    }
    const std::string ffmpeg = "ffmpeg -nostdin -hide_banner -nostats -benchmark -y -i '" + source.string() + "' " + options
        + "-c:a aac -b:a 128k -f mp4 '" + output.string() + "'";
    // Started by the shell rather than in its place (the exit after it keeps the shell from replacing
    // itself): a process made from this one counts this one's memory in its peak, so ffmpeg's own
    // report of its peak is ffmpeg's alone only in a process the shell made.
    const std::string command = ffmpeg + " 2>&1; exit $?";
    std::int64_t frames = 0;
    double processorSeconds = 0;
    long peakKilobytes = 0;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("ffmpeg not started");
            return;
        }
        char line[4096];
        while (std::fgets(line, sizeof line, pipe)) {
            double user = 0, system = 0, real = 0;
            long kilobytes = 0;
            if (std::sscanf(line, "bench: utime=%lfs stime=%lfs rtime=%lfs", &user, &system, &real) == 3)
                processorSeconds += user + system;
            else if (std::sscanf(line, "bench: maxrss=%ldkB", &kilobytes) == 1)
                peakKilobytes = std::max(peakKilobytes, kilobytes);
        }
        if (pclose(pipe) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        frames += static_cast<std::int64_t>(seconds) * 60;
    }
    state.SetLabel(ffmpeg);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["CPU ms/frame"] = frames > 0 ? 1000 * processorSeconds / static_cast<double>(frames) : 0;
    state.counters["peak RSS MiB"] = static_cast<double>(peakKilobytes) / 1024;
}

}

BENCHMARK(mp4Export)->Arg(20)->Arg(120)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(mp4ExportThroughBgra)->Arg(20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(mp4ExportUnderTheCursor)->Arg(20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(ffmpegReencode)->Arg(20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
