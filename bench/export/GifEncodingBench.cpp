// A GIF export of a 1080p recording at quality 100 (15 frames per second, so 150 frames for 10 s) on one
// worker: the encoding pass (decode, compose, dither, LZW) should reach at least 10 frames per second,
// the palette sample should take at most 2 s, and the peak memory of the 30 s export should stay that
// of the 10 s one. Run by hand on one core:
//   taskset -c 0 bench_gif_encoding --benchmark_filter=BM_GifExport1080p
// The per-frame parts on their own: mapping a composed frame to the shared palette with dithering,
// writing the mapped frame through giflib, and the palette of a histogram of many colours.
//
// Beside the peer a user would pick: the same 10 s of a recording as a GIF at 15 frames a second at
// 720p and at 1080p, ours (a worker for each processor it may use) against ffmpeg's
// palettegen/paletteuse at the same size and rate, each side a process of its own started once the
// recording exists (ffmpeg's the ffmpeg program alone, timed as its process), in rounds whose order
// turns. Three recordings: ffmpeg's moving test pattern (testsrc2), a screen as people record it drawn
// by ScreenLikeSource (an editor whose code scrolls, a toolbar, a sidebar and a card that moves), and a
// real desktop on a private X server recorded with x11grab (record-desktop.sh: terminals whose text
// scrolls, a moved window, a menu), all stored losslessly but the first. After the timed rounds, the
// quality of each side's GIF: every frame against the source picture at its time (GifQuality). Goals at
// quality 100: mean SSIM at least ffmpeg's less 0.002, and the file at most 0.9 times ffmpeg's. Both
// sides' GIFs are kept in the screenshots folder (KV_SCREENSHOT_DIR)/gif. One source and height, or the
// whole table:
//   taskset -c 0-3 bench_gif_encoding --benchmark_filter='gifAgainstFfmpeg/720/1/'
//   taskset -c 0-3 bench_gif_encoding --benchmark_filter=gifTableAgainstFfmpeg
#include "bench/export/ExportBenchSupport.h"

#include "app/render/export/core/ExportRunToken.h"
#include "app/render/export/GifExport.h"
#include "app/render/gif/GifColorHistogram.h"
#include "app/render/gif/GifPaletteQuantizer.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/GifFileDestination.h"
#include "platform/log/Log.h"
#include "bench/export/GifQuality.h"
#include "bench/export/SeparateProcessCase.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScreenLikeSource.h"
#include "tests/support/ScreenshotFolder.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace kestrovane;
using namespace kestrovane::bench;

namespace {

QImage checkeredGradientFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 255) / width, (y * 255) / height, ((x / 40 + y / 40) % 2) ? 230 : 40);
    }
    return image;
}

GifPalette paletteOf(const QImage& frame)
{
    GifColorHistogram histogram;
    histogram.addFrame(frame);
    return *histogram.palette(256, [] { return false; });
}

// The palette of 131,072 colours scattered over the cube, one pixel each: the scan of the histogram's
// table and the weighted median cut of all of them.
void BM_HistogramPaletteOfManyColours(benchmark::State& state)
{
    QImage frame(512, 256, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            row[x] = 0xFF000000u | ((static_cast<std::uint32_t>(y * frame.width() + x) * 2654435761u) & 0xFFFFFF);
    }
    GifColorHistogram histogram;
    histogram.addFrame(frame);
    for (auto _ : state)
        benchmark::DoNotOptimize(histogram.palette(256, [] { return false; }));
}
BENCHMARK(BM_HistogramPaletteOfManyColours)->Unit(benchmark::kMillisecond);

void BM_Map1080pFrame(benchmark::State& state)
{
    const QImage frame = checkeredGradientFrame(1920, 1080);
    const GifPalette palette = paletteOf(frame);
    GifDitherRows rows;
    for (auto _ : state)
        benchmark::DoNotOptimize(GifPaletteQuantizer::quantize(frame, palette, rows));
}
BENCHMARK(BM_Map1080pFrame)->Unit(benchmark::kMillisecond);

void BM_Append1080pMappedFrame(benchmark::State& state)
{
    const QImage frame = checkeredGradientFrame(1920, 1080);
    const GifPalette palette = paletteOf(frame);
    const QImage mapped = *GifPaletteQuantizer::quantize(frame, palette);
    const auto path = std::filesystem::temp_directory_path() / ("gif-bench-" + std::to_string(::getpid()) + ".gif");
    std::filesystem::remove(path);
    auto destination = GifFileDestination::create(path, 1920, 1080);
    destination->setLoopCount(0);
    destination->setColorTable({ palette.red, palette.green, palette.blue, palette.lookup });
    for (auto _ : state)
        benchmark::DoNotOptimize(destination->addFrame(mapped, 7));
    destination->finalize();
    std::filesystem::remove(path);
}
BENCHMARK(BM_Append1080pMappedFrame)->Unit(benchmark::kMillisecond);

// Milliseconds of a field of the completion line, "name=12.34ms".
double loggedMilliseconds(const std::string& line, const std::string& name)
{
    const auto at = line.find(" " + name + "=");
    return at == std::string::npos ? 0 : std::stod(line.substr(at + name.size() + 2));
}

void BM_GifExport1080p(benchmark::State& state)
{
    prepareExportEnvironment();
    const int seconds = static_cast<int>(state.range(0));
    const Project project = styledProject(generatedRecording(seconds), seconds);
    SystemClock clock;
    WorkerPool pool(1);
    std::mutex lock;
    std::string completion;
    ScopedLogCapture capture { [&](const LogRecord& record) {
        if (record.message.rfind("GIF export completed: ", 0) == 0) {
            std::lock_guard guard(lock);
            completion = record.message;
        }
    } };
    double frames = 0;
    double encodingMilliseconds = 0;
    double paletteMilliseconds = 0;
    for (auto _ : state) {
        const auto output = benchFolder() / "export.gif";
        std::filesystem::remove(output);
        const Url outputURL = Url::fileUrl(output.string());
        auto lease = ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.acquire(outputURL); });
        std::promise<bool> finished;
        GifExport::performGIFExport(project, ExportPreset::automatic, 1, 100, 0, outputURL, *lease, std::make_shared<ExportRunToken>(), [](double) {},
            [&](std::optional<ExportedFile> exported, std::exception_ptr) { finished.set_value(exported.has_value()); }, { &pool, &clock, nullptr });
        if (!finished.get_future().get())
            std::abort();
        ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(*lease); });
        std::lock_guard guard(lock);
        frames += std::stod(completion.substr(completion.find(" frames=") + 8));
        for (const char* phase : { "frameGeneration", "frameRender", "paletteMap", "destinationAppend" })
            encodingMilliseconds += loggedMilliseconds(completion, phase);
        paletteMilliseconds += loggedMilliseconds(completion, "paletteBuild");
        // Where the time went, as the export logs it.
        state.SetLabel(completion.substr(completion.find(" total=") + 1));
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["encoding frames/s"] = frames / (encodingMilliseconds / 1000);
    state.counters["palette s"] = paletteMilliseconds / 1000 / runs;
    state.counters["peak RSS MiB"] = static_cast<double>(peakResidentKilobytes()) / 1024;
}
BENCHMARK(BM_GifExport1080p)->Arg(10)->Arg(30)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// What the comparison with ffmpeg exports: the second argument of its cases.
enum class GifSource { testPattern = 0, screenLike = 1, desktop = 2 };

// Where the recordings are made once and kept: the folder KV_BENCH_RECORDINGS names, or the bench's own.
std::filesystem::path recordingsFolder()
{
    const char* keptFolder = std::getenv("KV_BENCH_RECORDINGS");
    return keptFolder && *keptFolder ? std::filesystem::path(keptFolder) : benchFolder();
}

// Made by `make` into a partial file, and named `path` only once whole, so that a run cut short
// leaves no half recording for the next to take.
std::filesystem::path madeOnce(const std::filesystem::path& path, const std::function<void(const std::filesystem::path&)>& make)
{
    if (!std::filesystem::exists(path)) {
        const auto partial = path.parent_path() / (path.stem().string() + "." + std::to_string(getpid()) + ".part" + path.extension().string());
        make(partial);
        std::filesystem::rename(partial, path);
    }
    return path;
}

// The screen-like recording at the generated recordings' size and rate.
std::filesystem::path screenLikeRecording(int seconds)
{
    return madeOnce(recordingsFolder() / ("screen-like-" + std::to_string(seconds) + ".mov"), [&](const std::filesystem::path& partial) {
        prepareExportEnvironment();
        test::writeScreenLikeClip(partial, { recordingWidth, recordingHeight, 60, static_cast<double>(seconds) });
    });
}

// A real screen recording: terminals whose text scrolls, a window moved across the screen and a menu,
// on a private X server of 1920 × 1080, recorded losslessly by ffmpeg's x11grab at 60 pictures a second
// (record-desktop.sh beside this file says what it shows).
std::filesystem::path desktopRecording(int seconds)
{
    return madeOnce(recordingsFolder() / ("desktop-" + std::to_string(seconds) + ".mov"), [&](const std::filesystem::path& partial) {
        test::PrivateXServer display("1920x1080x24");
        if (!display.started())
            throw std::runtime_error("no X server for the desktop recording: " + display.failure());
        const std::string command = "'" KV_DESKTOP_RECORDING_SCRIPT "' '" + partial.string() + "' " + std::to_string(seconds);
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the desktop could not be recorded");
    });
}

std::filesystem::path recordingOf(GifSource source, int seconds)
{
    switch (source) {
    case GifSource::screenLike:
        return screenLikeRecording(seconds);
    case GifSource::desktop:
        return desktopRecording(seconds);
    case GifSource::testPattern:
        break;
    }
    return generatedRecording(seconds);
}

std::string sourceName(GifSource source)
{
    switch (source) {
    case GifSource::screenLike:
        return "screen-like";
    case GifSource::desktop:
        return "desktop";
    case GifSource::testPattern:
        break;
    }
    return "testsrc2";
}

// The plain recording, no card: both sides code the same pictures.
Project plainProject(GifSource source, int seconds)
{
    Project project(Url::fileUrl(recordingOf(source, seconds).string()), seconds, NoStoredPreferences());
    project.look = ProjectLook::plain();
    return project;
}

double fileMiB(const std::filesystem::path& path) { return static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0); }

// The processors this process may run on (taskset's), so that a pool has one worker for each.
unsigned allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// Where both sides leave their GIFs and the comparison its statistics: the screenshots folder.
std::filesystem::path keptFolder()
{
    const auto folder = test::screenshotFolder() / "gif";
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path keptGif(const std::string& side, GifSource source, int height)
{
    return keptFolder() / (side + "-" + sourceName(source) + "-" + std::to_string(height) + ".gif");
}

constexpr int comparedFrameRate = 15;

// Ours: 10 s of the recording at the height given (1080 or 720), 15 frames a second, quality 100, on
// a pool of a worker for each processor it may use. Its processor time is the whole process's.
void gifOfRecording(benchmark::State& state)
{
    prepareExportEnvironment();
    const int height = static_cast<int>(state.range(0));
    const auto source = static_cast<GifSource>(state.range(1));
    const Project project = plainProject(source, 10);
    SystemClock clock;
    WorkerPool pool(allowedProcessors());
    const auto output = benchFolder() / "ours.gif";
    for (auto _ : state) {
        std::filesystem::remove(output);
        const Url outputURL = Url::fileUrl(output.string());
        auto lease = ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.acquire(outputURL); });
        std::promise<bool> finished;
        GifExport::performGIFExport(project, ExportPreset::automatic, height / 1080.0, 100, 0, outputURL, *lease, std::make_shared<ExportRunToken>(),
            [](double) {}, [&](std::optional<ExportedFile> exported, std::exception_ptr) { finished.set_value(exported.has_value()); },
            { &pool, &clock, nullptr });
        const bool exported = finished.get_future().get();
        ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(*lease); });
        if (!exported) {
            state.SkipWithError("the GIF export failed");
            return;
        }
    }
    state.counters["file MiB"] = fileMiB(output);
    state.counters["processor s"] = processorSeconds();
    std::filesystem::copy_file(output, keptGif("ours", source, height), std::filesystem::copy_options::overwrite_existing);
}
BENCHMARK(gifOfRecording)->ArgsProduct({ { 720, 1080 }, { 0, 1, 2 } })->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The peer: ffmpeg's two-pass palette (palettegen, then paletteuse with its default dithering) on the
// same recording scaled to the same height, at the same rate. It takes the same pictures as ours, the
// last at or before each frame's time (GifQuality::pictureOnScreenAtEachFrame), so that the pairing
// weighs the coding alone: its fps filter by default rounds to the nearest frame time, and so takes a
// picture up to half a frame after it.
std::string ffmpegGifCommand(const std::filesystem::path& source, int height, const std::filesystem::path& output)
{
    return "ffmpeg -nostdin -hide_banner -nostats -benchmark -y -i '" + source.string() + "' -an -vf '"
        + GifQuality::pictureOnScreenAtEachFrame(comparedFrameRate) + ",scale=-2:" + std::to_string(height) + ":flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse' '" + output.string() + "'";
}

// The peer on its own, by hand.
void ffmpegGifOfRecording(benchmark::State& state)
{
    const int height = static_cast<int>(state.range(0));
    const auto kind = static_cast<GifSource>(state.range(1));
    const auto output = keptGif("ffmpeg", kind, height);
    const std::string command = ffmpegGifCommand(recordingOf(kind, 10), height, output);
    for (auto _ : state) {
        std::string why;
        if (!runFfmpegInItsOwnProcess(command, why)) {
            state.SkipWithError(("ffmpeg failed: " + why).c_str());
            return;
        }
    }
    state.SetLabel(command);
    state.counters["file MiB"] = fileMiB(output);
}
BENCHMARK(ffmpegGifOfRecording)->ArgsProduct({ { 720, 1080 }, { 0, 1, 2 } })->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// One line of the table: both sides' medians over the rounds, the ratios round by round (ours over
// ffmpeg's: below 1 is smaller or faster), and the quality of each side's last GIF.
struct GifPairing {
    GifSource source;
    int height = 0;
    std::array<double, 2> mebibytes {};
    std::array<double, 2> wallSeconds {};
    std::array<double, 2> processorSeconds {};
    double sizeRatio = 0;
    double timeRatio = 0;
    std::array<GifQuality, 2> quality {};
};

// Both sides in rounds whose order turns, each a process of its own started after the recording exists:
// ours the bench's case, ffmpeg's the ffmpeg program alone. Then, untimed, the quality of both GIFs.
std::optional<GifPairing> pairWithFfmpeg(GifSource source, int height, int rounds, std::string& failed)
{
    const auto recording = recordingOf(source, 10);
    // Made above, so that no timed process makes its own.
    setenv("KV_BENCH_RECORDINGS", recording.parent_path().c_str(), 1);
    const std::string ours = "gifOfRecording/" + std::to_string(height) + "/" + std::to_string(static_cast<int>(source)) + "/";
    const auto peerOutput = keptGif("ffmpeg", source, height);
    const std::string peer = ffmpegGifCommand(recording, height, peerOutput);
    std::string why;
    const std::vector<SideBySideCase> sides {
        { ours, [&] { return runCaseInItsOwnProcess("^" + ours, { "file MiB", "processor s" }); } },
        { "ffmpeg", [&]() -> std::optional<SeparateProcessRun> {
             auto run = runFfmpegInItsOwnProcess(peer, why);
             if (run)
                 run->counters["file MiB"] = fileMiB(peerOutput);
             return run;
         } },
    };
    const auto runs = runInterleaved(sides, rounds, failed);
    if (!runs) {
        failed += why.empty() ? "" : ": " + why;
        return std::nullopt;
    }
    GifPairing pairing { source, height };
    const auto wall = [](const SeparateProcessRun& run) { return run.wallSeconds; };
    const auto file = [](const SeparateProcessRun& run) { return run.counters.at("file MiB"); };
    const auto processor = [](const SeparateProcessRun& run) { return run.counters.at("processor s"); };
    for (std::size_t side = 0; side < 2; ++side) {
        std::vector<double> sizes, walls, processors;
        for (const auto& run : (*runs)[side]) {
            sizes.push_back(file(run));
            walls.push_back(wall(run));
            processors.push_back(processor(run));
        }
        pairing.mebibytes[side] = median(sizes);
        pairing.wallSeconds[side] = median(walls);
        pairing.processorSeconds[side] = median(processors);
        const auto gif = side == 0 ? keptGif("ours", source, height) : peerOutput;
        const auto quality = GifQuality::measure(gif, recording, height, comparedFrameRate, keptFolder());
        if (!quality) {
            failed = "the quality of " + gif.filename().string();
            return std::nullopt;
        }
        pairing.quality[side] = *quality;
    }
    pairing.sizeRatio = medianRatio((*runs)[0], (*runs)[1], file);
    pairing.timeRatio = medianRatio((*runs)[0], (*runs)[1], wall);
    return pairing;
}

void printPairings(const std::vector<GifPairing>& pairings)
{
    std::printf("\n%-11s %6s | %9s %9s %6s | %7s %7s %6s | %7s %7s | %8s %8s %8s | %7s %7s %7s | %8s %8s\n", "source", "height", "ours MiB", "ffm MiB", "size",
        "ours s", "ffm s", "time", "ours cpu", "ffm cpu", "ours SSIM", "ffm SSIM", "SSIM -", "ours dB", "ffm dB", "dB -", "worst us", "worst ff");
    for (const auto& row : pairings) {
        std::printf("%-11s %6d | %9.2f %9.2f %6.3f | %7.2f %7.2f %6.3f | %7.1f %7.1f | %8.5f %8.5f %8.5f | %7.2f %7.2f %7.2f | %8.5f %8.5f\n",
            sourceName(row.source).c_str(), row.height, row.mebibytes[0], row.mebibytes[1], row.sizeRatio, row.wallSeconds[0], row.wallSeconds[1],
            row.timeRatio, row.processorSeconds[0], row.processorSeconds[1], row.quality[0].meanSsim, row.quality[1].meanSsim,
            row.quality[1].meanSsim - row.quality[0].meanSsim, row.quality[0].psnr, row.quality[1].psnr, row.quality[1].psnr - row.quality[0].psnr,
            row.quality[0].worstSsim, row.quality[1].worstSsim);
    }
    std::printf("size and time: ours over ffmpeg's, medians of the rounds' ratios; SSIM and dB: means over every frame against the source picture at "
                "its time (dB from the mean squared error), \"-\" ffmpeg's less ours; worst: the lowest SSIM of a frame\n");
    std::fflush(stdout);
}

void setPairingCounters(benchmark::State& state, const GifPairing& pairing)
{
    state.counters["ours MiB"] = pairing.mebibytes[0];
    state.counters["ffmpeg MiB"] = pairing.mebibytes[1];
    state.counters["size ours/ffmpeg"] = pairing.sizeRatio;
    state.counters["ours s"] = pairing.wallSeconds[0];
    state.counters["ffmpeg s"] = pairing.wallSeconds[1];
    state.counters["time ours/ffmpeg"] = pairing.timeRatio;
    state.counters["ours SSIM"] = pairing.quality[0].meanSsim;
    state.counters["ffmpeg SSIM"] = pairing.quality[1].meanSsim;
    state.counters["ours dB"] = pairing.quality[0].psnr;
    state.counters["ffmpeg dB"] = pairing.quality[1].psnr;
}

// One source at one height against ffmpeg, with its line of the table.
void gifAgainstFfmpeg(benchmark::State& state)
{
    prepareExportEnvironment();
    const auto source = static_cast<GifSource>(state.range(1));
    std::optional<GifPairing> pairing;
    for (auto _ : state) {
        std::string failed;
        pairing = pairWithFfmpeg(source, static_cast<int>(state.range(0)), static_cast<int>(state.range(2)), failed);
        if (!pairing) {
            state.SkipWithError((failed + " failed").c_str());
            return;
        }
    }
    printPairings({ *pairing });
    setPairingCounters(state, *pairing);
}
BENCHMARK(gifAgainstFfmpeg)->ArgsProduct({ { 720, 1080 }, { 0, 1, 2 }, { 3 } })->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Every source at both heights, and the whole table.
void gifTableAgainstFfmpeg(benchmark::State& state)
{
    prepareExportEnvironment();
    std::vector<GifPairing> pairings;
    for (auto _ : state) {
        for (const auto source : { GifSource::screenLike, GifSource::desktop, GifSource::testPattern }) {
            for (const int height : { 720, 1080 }) {
                std::string failed;
                auto pairing = pairWithFfmpeg(source, height, static_cast<int>(state.range(0)), failed);
                if (!pairing) {
                    state.SkipWithError((failed + " failed").c_str());
                    return;
                }
                pairings.push_back(*pairing);
            }
        }
    }
    printPairings(pairings);
}
BENCHMARK(gifTableAgainstFfmpeg)->Arg(3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}
