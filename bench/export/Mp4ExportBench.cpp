// The throughput and memory of an MP4 export: a 1080p60 recording with stereo AAC exported as H.264 at
// its average bit rate through the whole writer (decode, resize, compose with a card, shadow and rounded
// corners, the picture's own planes inside the card and BGRA to 4:2:0 around them, libx264, AAC with
// de-hiss, durable commit), set against ffmpeg with the same encoder options (the label prints them).
// Two ffmpeg peers, each the ffmpeg program alone on the same processors: ffmpegStyledCard composes
// the nearest to the styled export under the cursor that ffmpeg can (the card, its frame and the
// pointer; no clicks, no zoom), which is what a person would run instead for such a picture, and
// ffmpegReencode only decodes and codes the recording again, composing nothing, the least any export
// of it can cost. Goal: the export under the cursor in at most the wall time of ffmpeg's styled card
// on the same cores, with at most 1.25 times its peak memory (each peak RSS is its process's own). On
// a busy machine, where the wall clock says little, "CPU ms/frame" compares the work each does. On a
// virtual machine whose host takes back the memory its guest frees, the side that runs first in a
// process also pays for memory touched anew (here as much as a second of a 20 s export), so
// mp4ExportAgainstFfmpeg runs each side in a process of its own, in turns, and prints the medians and
// the ratios; both sides' wall times are those of their whole processes, ffmpeg's started once its
// inputs (the card's images, the pointer's track, the recording) are written, so that its time is
// ffmpeg's alone:
//   taskset -c 0-3 bench_mp4_export --benchmark_filter=mp4ExportAgainstFfmpeg
// and how both sides grow with the length, the same at 10, 20 and 40 s with the ratio at 40 s over
// the ratio at 10 s (goal: within 10 % of 1):
//   taskset -c 0-3 bench_mp4_export --benchmark_filter=mp4ExportLengthsAgainstFfmpeg
// The other cases, each length in a process of its own, as the peak RSS counter is the whole process's:
//   bench_mp4_export --benchmark_filter=mp4Export/20
//   bench_mp4_export --benchmark_filter=mp4Export/120
//   bench_mp4_export --benchmark_filter=mp4ExportThroughBgra/20
// the last two with the goal of a 120 s export's peak memory within 10 % of the 20 s one's.
#include "bench/export/ExportBenchSupport.h"
#include "bench/export/ExportConfigurationCapture.h"
#include "bench/export/FfmpegStyledCard.h"
#include "bench/export/SeparateProcessCase.h"
#include "bench/export/SideBySideGrowth.h"

#include "app/render/export/VideoExporter.h"
#include "app/render/export/core/ExportProgressCoordinator.h"
#include "app/render/export/writer/ExportVideoEncoderOptions.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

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
    if (underTheCursor)
        requirePointerArtwork();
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

// Runs `ffmpeg` (a command line that asks for -benchmark) once for each iteration, for the frames of
// `seconds` at 60 a second, and counts its own processor time and peak memory.
void runFfmpeg(benchmark::State& state, const std::string& ffmpeg, int seconds)
{
    std::int64_t frames = 0;
    double processorSeconds = 0;
    double peakMiB = 0;
    for (auto _ : state) {
        std::string why;
        const auto run = runFfmpegInItsOwnProcess(ffmpeg, why);
        if (!run) {
            state.SkipWithError(("ffmpeg failed: " + why).c_str());
            return;
        }
        processorSeconds += run->counters.at("processor s");
        peakMiB = std::max(peakMiB, run->counters.at("peak RSS MiB"));
        frames += static_cast<std::int64_t>(seconds) * 60;
    }
    state.SetLabel(ffmpeg);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["CPU ms/frame"] = frames > 0 ? 1000 * processorSeconds / static_cast<double>(frames) : 0;
    state.counters["peak RSS MiB"] = peakMiB;
}

// The export configuration of `project` for an output in the bench's folder.
VideoWriterPipeline::Configuration peerConfiguration(const Project& project)
{
    const Url outputURL = Url::fileUrl((benchFolder() / "peer.mp4").string());
    auto lease = ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.acquire(outputURL); });
    auto configuration = exportConfiguration(project, outputURL, *lease, h264, 80);
    ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(*lease); });
    return configuration;
}

std::string ffmpegCommand(const std::filesystem::path& source, const std::string& inputsAndPictures, const std::string& options)
{
    return "ffmpeg -nostdin -hide_banner -nostats -benchmark -y -i '" + source.string() + "' " + inputsAndPictures + options
        + "-c:a aac -b:a 128k -f mp4 '" + (benchFolder() / "ffmpeg.mp4").string() + "'";
}

// ffmpeg decoding the recording and coding it again with the options of the styled export under the
// cursor, and its audio as AAC: what a plain re-encode costs, with nothing composed.
std::string ffmpegReencodeCommand(int seconds)
{
    const auto source = generatedRecording(seconds);
    return ffmpegCommand(source, "", ffmpegOptions(peerConfiguration(styledProjectUnderTheCursor(source, seconds))));
}

// ffmpeg composing the nearest it can to the styled export under the cursor (see FfmpegStyledCard:
// the card, its frame and the pointer, without clicks or zoom), with the same options. Its inputs (the
// card's images and the pointer's track) are written here, before ffmpeg starts.
std::string ffmpegStyledCardCommand(int seconds)
{
    const auto source = generatedRecording(seconds);
    const auto underTheCursor = peerConfiguration(styledProjectUnderTheCursor(source, seconds));
    const auto card = peerConfiguration(styledProject(source, seconds));
    const auto styled = FfmpegStyledCard::make(*card.frameRenderResources, *underTheCursor.frameRenderResources,
        QSize(recordingWidth, recordingHeight), seconds * 60, benchFolder());
    const std::string pictures = "-i '" + styled.frameImage.string() + "' -i '" + styled.pointerImage.string() + "' -filter_complex '" + styled.filterGraph
        + "' -map '[styled]' -map '0:a?' ";
    return ffmpegCommand(source, pictures, ffmpegOptions(underTheCursor));
}

void ffmpegReencode(benchmark::State& state)
{
    prepareExportEnvironment();
    const int seconds = static_cast<int>(state.range(0));
    runFfmpeg(state, ffmpegReencodeCommand(seconds), seconds);
}

void ffmpegStyledCard(benchmark::State& state)
{
    prepareExportEnvironment();
    const int seconds = static_cast<int>(state.range(0));
    runFfmpeg(state, ffmpegStyledCardCommand(seconds), seconds);
}

// A peer of a pairing: the ffmpeg program alone, its inputs written before, timed as its own process;
// its processor time as the export's counter has it, a frame of `seconds` at 60 a second.
SideBySideCase ffmpegSide(const std::string& name, const std::string& command, int seconds)
{
    return { name, [name, command, seconds]() -> std::optional<SeparateProcessRun> {
                std::string why;
                auto run = runFfmpegInItsOwnProcess(command, why);
                if (!run) {
                    std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
                    return std::nullopt;
                }
                run->counters["CPU ms/frame"] = 1000 * run->counters.at("processor s") / (seconds * 60.0);
                return run;
            } };
}

SideBySideCase oursSide(const std::string& name, const std::vector<std::string>& counters)
{
    return { name, [name, counters] { return runCaseInItsOwnProcess("^" + name, counters); } };
}

// The export under the cursor against both ffmpeg peers, each side in a process of its own, in rounds
// whose order turns, so that none always runs first: the medians of each side's whole process and of
// the ratios round by round (ours over the peer's: below 1 is faster or smaller).
void mp4ExportAgainstFfmpeg(benchmark::State& state)
{
    prepareExportEnvironment();
    const int seconds = static_cast<int>(state.range(0));
    const int rounds = static_cast<int>(state.range(1));
    // Made once here and kept for the children, which would otherwise each make their own.
    setenv("KV_BENCH_RECORDINGS", generatedRecording(seconds).parent_path().c_str(), 1);
    const std::string length = "/" + std::to_string(seconds) + "/";
    const std::vector<SideBySideCase> cases { oursSide("mp4ExportUnderTheCursor" + length, { "CPU ms/frame", "peak RSS MiB" }),
        ffmpegSide("ffmpegStyledCard" + length, ffmpegStyledCardCommand(seconds), seconds),
        ffmpegSide("ffmpegReencode" + length, ffmpegReencodeCommand(seconds), seconds) };
    std::optional<std::vector<std::vector<SeparateProcessRun>>> runs;
    std::string failed;
    for (auto _ : state) {
        runs = runInterleaved(cases, rounds, failed);
        if (!runs) {
            state.SkipWithError((failed + " failed").c_str());
            return;
        }
    }
    const auto wall = [](const SeparateProcessRun& run) { return run.wallSeconds; };
    const auto processor = [](const SeparateProcessRun& run) { return run.counters.at("CPU ms/frame"); };
    const auto memory = [](const SeparateProcessRun& run) { return run.counters.at("peak RSS MiB"); };
    const auto figure = [&](std::size_t side) {
        std::vector<double> values;
        for (const auto& run : (*runs)[side])
            values.push_back(run.wallSeconds);
        return median(values);
    };
    const auto& ours = (*runs)[0];
    state.counters["wall s"] = figure(0);
    state.counters["styled wall s"] = figure(1);
    state.counters["reencode wall s"] = figure(2);
    state.counters["wall/styled"] = medianRatio(ours, (*runs)[1], wall);
    state.counters["CPU/styled"] = medianRatio(ours, (*runs)[1], processor);
    state.counters["memory/styled"] = medianRatio(ours, (*runs)[1], memory);
    state.counters["wall/reencode"] = medianRatio(ours, (*runs)[2], wall);
    state.counters["CPU/reencode"] = medianRatio(ours, (*runs)[2], processor);
    state.counters["memory/reencode"] = medianRatio(ours, (*runs)[2], memory);
}


// The export under the cursor against ffmpeg's styled card at 10, 20 and 40 seconds, each run a whole
// process of its own, in rounds in which the lengths take turns to go first and, at each length, the
// side that goes first alternates. Prints, for the wall time, the processor time and the peak memory,
// each length's medians and ratio, each side's line through 10 and 40 s (its start and its cost a
// second of recording) with how far 20 s lies off it, and the ratio at 40 s over the ratio at 10 s,
// whose goal for the times is within 10 % of 1: both sides grow alike with the length.
void mp4ExportLengthsAgainstFfmpeg(benchmark::State& state)
{
    prepareExportEnvironment();
    const int rounds = static_cast<int>(state.range(0));
    const std::vector<int> lengths { 10, 20, 40 };
    for (int seconds : lengths)
        setenv("KV_BENCH_RECORDINGS", generatedRecording(seconds).parent_path().c_str(), 1);
    const std::vector<std::string> counters { "CPU ms/frame", "peak RSS MiB" };
    // Per length, ours and ffmpeg's styled card, whose inputs are all written here before any run.
    std::vector<std::array<SideBySideCase, 2>> sides;
    for (int seconds : lengths) {
        const std::string length = "/" + std::to_string(seconds) + "/";
        sides.push_back({ oursSide("mp4ExportUnderTheCursor" + length, counters),
            ffmpegSide("ffmpegStyledCard" + length, ffmpegStyledCardCommand(seconds), seconds) });
    }
    // Per length, per side (ours, then ffmpeg's), the runs of every round.
    std::vector<std::array<std::vector<SeparateProcessRun>, 2>> runs(lengths.size());
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t step = 0; step < lengths.size(); ++step) {
                const std::size_t length = (step + static_cast<std::size_t>(round)) % lengths.size();
                const bool oursFirst = (round + static_cast<int>(length)) % 2 == 0;
                for (std::size_t side : { oursFirst ? 0u : 1u, oursFirst ? 1u : 0u }) {
                    const SideBySideCase& sideCase = sides[length][side];
                    auto run = sideCase.run();
                    if (!run) {
                        state.SkipWithError((sideCase.name + " failed").c_str());
                        return;
                    }
                    runs[length][side].push_back(std::move(*run));
                }
            }
        }
    }
    const auto growth = [&](const std::string& figure, double (*of)(const SeparateProcessRun&, int)) {
        SideBySideGrowth table { figure, "s", "ours", "ffmpeg styled", {} };
        for (std::size_t length = 0; length < lengths.size(); ++length) {
            std::array<std::vector<double>, 2> figures;
            for (std::size_t side = 0; side < 2; ++side)
                for (const auto& run : runs[length][side])
                    figures[side].push_back(of(run, lengths[length]));
            table.points.push_back(sideBySidePoint(lengths[length], figures[0], figures[1]));
        }
        return table;
    };
    const auto wall = growth("wall s of the whole process", [](const SeparateProcessRun& run, int) { return run.wallSeconds; });
    const auto processor = growth("processor s", [](const SeparateProcessRun& run, int seconds) { return run.counters.at("CPU ms/frame") * seconds * 60 / 1000; });
    const auto memory = growth("peak RSS MiB", [](const SeparateProcessRun& run, int) { return run.counters.at("peak RSS MiB"); });
    wall.print(stdout, lengths.front(), 0.1);
    processor.print(stdout, lengths.front(), 0.1);
    // Each side's peak should stay as it is at any length, so its ratio has no goal to grow by.
    memory.print(stdout, lengths.front(), 0);
    std::fflush(stdout);
    for (const auto& point : wall.points)
        state.counters["wall/styled " + std::to_string(static_cast<int>(point.size)) + " s"] = point.ratio;
    state.counters["wall/styled 40 s over 10 s"] = wall.ratioOfRatios(lengths.front());
    state.counters["CPU/styled 40 s over 10 s"] = processor.ratioOfRatios(lengths.front());
    state.counters["memory/styled 40 s over 10 s"] = memory.ratioOfRatios(lengths.front());
}
}

BENCHMARK(mp4Export)->Arg(20)->Arg(120)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(mp4ExportThroughBgra)->Arg(20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(mp4ExportUnderTheCursor)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(ffmpegReencode)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(ffmpegStyledCard)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(mp4ExportAgainstFfmpeg)->Args({ 20, 3 })->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(mp4ExportLengthsAgainstFfmpeg)->Arg(3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
