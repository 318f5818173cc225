// The goal: at 1920 × 1080 and 60 fps, 20 s of a screen that changes every frame, the recording keeps
// every frame the capture delivers, and the movie holds at least 95 % of the pictures the display made
// (distinct pictures: a repeat of one already had is not counted), and the recorder's CPU per recorded
// second is at most that of ffmpeg's x11grab with the same encoder settings. Each round records the painted display through the recorder's own path (the X11
// capture stream into the segment writer and its fragmented movie), then lets ffmpeg record it for as
// long; the rounds alternate and the medians are compared, with CPU per kept frame beside CPU per
// recorded second (a side that falls behind codes fewer pictures a second). Run by hand, the measured
// side pinned and the display on other processors:
//   KV_CAPTURE_BENCH_DISPLAY_CPUS=12-14 taskset -c 8-11 build/release/bin/bench_screen_recording
// Both sides' threads are held on the measured processors (libx265 moves its own onto the whole NUMA
// node otherwise). KV_CAPTURE_BENCH_SECONDS (20), KV_CAPTURE_BENCH_ROUNDS (3) and
// KV_CAPTURE_BENCH_SIZE (1920x1080) change the length, the rounds and the screen; KV_CAPTURE_BENCH_DISPLAY
// picks Xvfb's display number.

#include "bench/capture/CaptureBenchSupport.h"

#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/capture/X11CaptureStream.h"
#include "platform/capture/X11MonitorList.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/SerialQueue.h"
#include "platform/media/writers/VideoEncoderOptions.h"
#include "tests/support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace kestrovane;
using namespace kestrovane::bench;

namespace {

// A key frame a second, where the segment writer starts each of its fragments.
constexpr double keyFrameIntervalSeconds = 1;

double environmentNumber(const char* name, double fallback)
{
    const char* value = std::getenv(name);
    return value ? std::atof(value) : fallback;
}

double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double oneMinute = 0;
    file >> oneMinute;
    return oneMinute;
}

// The display's size, 1920 × 1080 unless KV_CAPTURE_BENCH_SIZE says otherwise ("1280x720").
struct ScreenSize {
    int width = 1920;
    int height = 1080;

    std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

ScreenSize screenSize()
{
    ScreenSize size;
    if (const char* value = std::getenv("KV_CAPTURE_BENCH_SIZE"))
        std::sscanf(value, "%dx%d", &size.width, &size.height);
    return size;
}

// One side's recording of the painted display.
struct Round {
    // Pictures the display made while the side recorded, counted over the seconds it recorded.
    double displayFrames = 0;
    // Frames written to the movie (none the writer made up), the distinct pictures among them (a
    // grabber's repeat of a picture it already had shows nothing new), and those counted as dropped on
    // the way.
    double capturedFrames = 0;
    double keptFrames = 0;
    double droppedFrames = 0;
    // Of the dropped, those the capture stream's queue pushed out before the writer took them and
    // those the writer refused for their times; the rest the writer's own queue had no room for.
    double captureQueueDroppedFrames = 0;
    double timingRejectedFrames = 0;
    // Changed pictures the capture left while the recording held every frame it captures into.
    double skippedFrames = 0;
    double recordedSeconds = 0;
    double cpuSeconds = 0;
    double xServerCpuSeconds = 0;
    // What other processes (and the display, where it shares them) took of the measured processors
    // while the side recorded: a round with much of it says more about the machine than the side.
    double othersCpuSeconds = 0;
    double load = 0;

    // The counts every side has: its movie, the display's pictures over the wall-clock seconds it
    // recorded, its CPU, the X server's and the busy seconds of the measured processors.
    static Round measured(const MovieVideoCount& movie, std::uint64_t painted, double wall, double cpu, double xServerCpu, double busy, double load)
    {
        Round round;
        round.recordedSeconds = movie.durationSeconds;
        round.displayFrames = static_cast<double>(painted) * std::min(1.0, movie.durationSeconds / wall);
        round.capturedFrames = static_cast<double>(movie.frames);
        round.keptFrames = static_cast<double>(movie.distinctPictures);
        round.cpuSeconds = cpu;
        round.xServerCpuSeconds = xServerCpu;
        round.othersCpuSeconds = std::max(0.0, busy - cpu);
        round.load = load;
        return round;
    }

    double cpuPerRecordedSecond() const { return recordedSeconds > 0 ? cpuSeconds / recordedSeconds : 0; }
    double cpuPerKeptFrame() const { return keptFrames > 0 ? cpuSeconds / keptFrames : 0; }
    // The display's pictures that reached the movie, each counted once.
    double deliveredShare() const { return displayFrames > 0 ? keptFrames / displayFrames : 0; }
    double writtenShare() const { return displayFrames > 0 ? capturedFrames / displayFrames : 0; }
    // The display's pictures neither in the movie nor counted as skipped: those the side lost without a word.
    double uncountedFrames() const { return std::max(0.0, displayFrames - keptFrames - skippedFrames); }
};

std::optional<Round> recordWithKestrovane(PaintedDisplay& display, ScreenSize size, const std::filesystem::path& movie, double seconds, std::string& failure)
{
    const auto monitors = X11MonitorList::read();
    if (monitors.empty()) {
        failure = "no display";
        return std::nullopt;
    }
    MainExecutor executor(Clock::system());
    ProcessorPin pin(getpid());
    const double cpuStart = processCpuSeconds(getpid()), serverStart = processCpuSeconds(display.serverProcess()), busyStart = processorsBusySeconds();
    auto writer = SampleBufferWriter::create(movie, nullptr, Clock::system(), SampleBufferWriter::defaultMediaWriterFactory(), executor);
    writer->setup(size.width, size.height, false, false, false);

    // As the recorder configures a display segment.
    CaptureContentFilter filter;
    filter.displayID = monitors.front().outputID;
    CaptureStreamConfiguration configuration;
    configuration.width = size.width;
    configuration.height = size.height;
    configuration.minimumFrameInterval = 1.0 / 60;
    configuration.queueDepth = 3;
    configuration.showsCursor = false;
    configuration.backgroundColor = CaptureStreamConfiguration::BackgroundColor::black;
    auto stream = std::make_unique<X11CaptureStream>(filter, configuration, [](const CaptureStreamError&) { });
    SerialQueue queue("com.kestrovane.stream-output");
    stream->addStreamOutput(CaptureOutputType::screen, [writer](const CaptureSample& sample) { writer->stream(sample); }, queue);

    const double load = loadAverage();
    const std::uint64_t paintedStart = display.paintedFrames();
    const double wall = captureFor(*stream, seconds);
    const double captureEnd = Clock::system().hostNow();
    const std::uint64_t painted = display.paintedFrames() - paintedStart;
    writer->notifyCaptureEnded();
    std::optional<SampleBufferWriter::FinishOutcome> outcome;
    writer->finishWriting(30, captureEnd, {}, [&](SampleBufferWriter::FinishOutcome result) { outcome = std::move(result); });
    executor.runUntil([&] { return outcome.has_value(); }, 120);
    const double cpu = processCpuSeconds(getpid()) - cpuStart, busy = processorsBusySeconds() - busyStart;
    if (!outcome || !std::holds_alternative<SampleBufferWriterFinishResult>(*outcome)) {
        failure = "the segment writer did not finish its movie";
        return std::nullopt;
    }
    const auto metrics = writer->metricsSnapshot();
    auto round = Round::measured(countVideoFrames(movie), painted, wall, cpu, processCpuSeconds(display.serverProcess()) - serverStart, busy, load);
    // Frames the writer made up to fill a gap are in the movie but were never captured.
    round.capturedFrames -= static_cast<double>(metrics.syntheticFrames);
    round.droppedFrames = static_cast<double>(metrics.droppedFrames);
    round.captureQueueDroppedFrames = static_cast<double>(metrics.captureQueueDroppedFrames);
    round.timingRejectedFrames = static_cast<double>(metrics.timingRejectedFrames);
    round.skippedFrames = static_cast<double>(metrics.captureSkippedFrames);
    return round;
}

// The video encoder settings of a recorder's segment at that size, read from a writer set up for one.
VideoOutputSettings recorderVideoSettings(ScreenSize size, const std::filesystem::path& movie)
{
    auto writer = SampleBufferWriter::create(movie, nullptr);
    writer->setup(size.width, size.height, false, false, false);
    VideoOutputSettings settings = writer->videoInput()->outputSettings();
    writer->cancelWriting();
    std::filesystem::remove(movie);
    return settings;
}

std::optional<Round> recordWithFfmpeg(PaintedDisplay& display, const VideoOutputSettings& settings, const std::filesystem::path& movie, double seconds,
    std::string& failure)
{
    const ScreenSize size { settings.width, settings.height };
    std::vector<std::string> arguments { "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-framerate", "60", "-video_size",
        size.text(), "-draw_mouse", "0", "-i", display.displayName(), "-t", std::to_string(seconds),
        "-fps_mode", "passthrough" };
    for (auto& argument : VideoEncoderOptionMapping::recordingCommandLineArguments(settings, keyFrameIntervalSeconds))
        arguments.push_back(argument);
    arguments.insert(arguments.end(), { "-movflags", "+frag_keyframe+empty_moov", "-f", "mov", "-y", movie.string() });

    const double load = loadAverage();
    const double serverStart = processCpuSeconds(display.serverProcess()), busyStart = processorsBusySeconds();
    const std::uint64_t paintedStart = display.paintedFrames();
    const auto wallStart = std::chrono::steady_clock::now();
    double cpu = 0;
    if (!runToEnd(arguments, cpu)) {
        failure = "ffmpeg failed";
        return std::nullopt;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const std::uint64_t painted = display.paintedFrames() - paintedStart;
    const double busy = processorsBusySeconds() - busyStart;
    return Round::measured(countVideoFrames(movie), painted, wall, cpu, processCpuSeconds(display.serverProcess()) - serverStart, busy, load);
}

void print(const char* side, int index, const Round& round)
{
    std::printf("%-10s round %d: display %5.0f, written %5.0f (%5.1f %%), distinct %5.0f (%5.1f %%), dropped %4.0f (capture queue %.0f, timing %.0f), "
                "skipped %4.0f, uncounted %4.0f, recorded %5.2f s, CPU %6.2f s (%5.3f s per recorded s, %5.1f ms per kept frame), X server %5.2f s, "
                "others on its processors %5.2f s, load %5.1f\n",
        side, index, round.displayFrames, round.capturedFrames, 100 * round.writtenShare(), round.keptFrames, 100 * round.deliveredShare(), round.droppedFrames,
        round.captureQueueDroppedFrames, round.timingRejectedFrames, round.skippedFrames, round.uncountedFrames(), round.recordedSeconds, round.cpuSeconds,
        round.cpuPerRecordedSecond(), 1000 * round.cpuPerKeptFrame(), round.xServerCpuSeconds, round.othersCpuSeconds, round.load);
    std::fflush(stdout);
}

void BM_Recording1080p60AgainstFfmpegX11Grab(benchmark::State& state)
{
    const ScreenSize size = screenSize();
    PaintedDisplay display(size.width, size.height);
    if (!display.started()) {
        state.SkipWithError(display.failure().c_str());
        return;
    }
    const double seconds = environmentNumber("KV_CAPTURE_BENCH_SECONDS", 20);
    const int rounds = std::max(1, static_cast<int>(environmentNumber("KV_CAPTURE_BENCH_ROUNDS", 3)));
    std::printf("%s at 60 fps, measured on processors %s, display %s on %s\n", size.text().c_str(), affinityText().c_str(), display.displayName().c_str(),
        affinityText(display.serverProcess()).c_str());
    test::TemporaryDirectory folder;
    const VideoOutputSettings settings = recorderVideoSettings(size, folder / "settings.mov");
    std::printf("ffmpeg encodes with");
    for (const auto& argument : VideoEncoderOptionMapping::recordingCommandLineArguments(settings, keyFrameIntervalSeconds))
        std::printf(" %s", argument.c_str());
    std::printf("\n");
    for (auto _ : state) {
        std::vector<Round> ours, theirs;
        for (int index = 1; index <= rounds; ++index) {
            std::string failure;
            auto our = recordWithKestrovane(display, size, folder / ("kestrovane-" + std::to_string(index) + ".mov"), seconds, failure);
            auto their = our ? recordWithFfmpeg(display, settings, folder / ("ffmpeg-" + std::to_string(index) + ".mov"), seconds, failure) : std::nullopt;
            if (!our || !their) {
                state.SkipWithError(failure.c_str());
                return;
            }
            print("kestrovane", index, *our);
            print("ffmpeg", index, *their);
            ours.push_back(*our);
            theirs.push_back(*their);
        }
        const auto medianOf = [](const std::vector<Round>& side, auto field) {
            std::vector<double> values;
            for (const auto& round : side)
                values.push_back(field(round));
            return median(values);
        };
        const double ourCpu = medianOf(ours, [](const Round& round) { return round.cpuPerRecordedSecond(); });
        const double theirCpu = medianOf(theirs, [](const Round& round) { return round.cpuPerRecordedSecond(); });
        double mostDropped = 0;
        for (const auto& round : ours)
            mostDropped = std::max(mostDropped, round.droppedFrames);
        state.counters["droppedMax"] = mostDropped;
        state.counters["deliveredShare"] = medianOf(ours, [](const Round& round) { return round.deliveredShare(); });
        state.counters["ffmpegDeliveredShare"] = medianOf(theirs, [](const Round& round) { return round.deliveredShare(); });
        state.counters["cpuPerSecond"] = ourCpu;
        state.counters["ffmpegCpuPerSecond"] = theirCpu;
        state.counters["cpuRatio"] = theirCpu > 0 ? ourCpu / theirCpu : 0;
        // Where a side falls behind the screen, it codes fewer pictures a second: CPU per picture kept
        // compares the work of the two then.
        const double ourFrameCpu = medianOf(ours, [](const Round& round) { return round.cpuPerKeptFrame(); });
        const double theirFrameCpu = medianOf(theirs, [](const Round& round) { return round.cpuPerKeptFrame(); });
        state.counters["cpuPerKeptFrameRatio"] = theirFrameCpu > 0 ? ourFrameCpu / theirFrameCpu : 0;
        std::printf("medians: delivered %.1f %% (ffmpeg %.1f %%), CPU per recorded second %.3f s against ffmpeg's %.3f s: ratio %.3f; "
                    "per kept frame %.1f ms against %.1f ms: ratio %.3f; most dropped %.0f\n",
            100 * state.counters["deliveredShare"].value, 100 * state.counters["ffmpegDeliveredShare"].value, ourCpu, theirCpu,
            state.counters["cpuRatio"].value, 1000 * ourFrameCpu, 1000 * theirFrameCpu, state.counters["cpuPerKeptFrameRatio"].value, mostDropped);
    }
}

}

BENCHMARK(BM_Recording1080p60AgainstFfmpegX11Grab)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
