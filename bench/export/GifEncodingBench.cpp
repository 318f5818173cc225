// A GIF export of a 1080p recording at quality 100 (15 frames per second, so 150 frames for 10 s) on one
// worker: the encoding pass (decode, compose, dither, LZW) should reach at least 10 frames per second,
// the palette sample should take at most 2 s, and the peak memory of the 30 s export should stay that
// of the 10 s one. Run by hand on one core:
//   taskset -c 0 bench_gif_encoding --benchmark_filter=BM_GifExport1080p
// The per-frame parts on their own: mapping a composed frame to the shared palette with dithering,
// writing the mapped frame through giflib, and the median cut over a full sample.
//
// Beside the peer a user would pick: the same 10 s of a recording as a GIF at 15 frames a second at
// 720p and at 1080p, ours (every processor the machine has) against ffmpeg's palettegen/paletteuse at
// the same size and rate, each side a whole process of its own, in rounds whose order turns. Two
// recordings: ffmpeg's moving test pattern, and a screen as people record it (an editor whose code
// scrolls, a toolbar, a sidebar and a card that moves, drawn by ScreenLikeSource and stored losslessly).
// Goals: the file at most 0.9 times ffmpeg's and the time at most 0.7 times. The middle frame of
// each side is kept in the screenshots folder (KV_SCREENSHOT_DIR) for a person to compare side by side:
//   taskset -c 0-3 bench_gif_encoding --benchmark_filter=gifAgainstFfmpeg
#include "bench/export/ExportBenchSupport.h"

#include "app/render/export/core/ExportRunToken.h"
#include "app/render/gif/GifColorSampleAccumulator.h"
#include "app/render/export/GifExport.h"
#include "app/render/gif/GifPaletteQuantizer.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/GifFileDestination.h"
#include "platform/log/Log.h"
#include "bench/export/SeparateProcessCase.h"
#include "tests/support/ScreenLikeSource.h"
#include "tests/support/ScreenshotFolder.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <future>
#include <mutex>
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
    GifColorSampleAccumulator accumulator { {}, 131072 };
    accumulator.addSample(frame, 160, 131072);
    return *GifPaletteQuantizer::medianCut(accumulator.samples, 256, [] { return false; });
}

void BM_MedianCutOfAFullSample(benchmark::State& state)
{
    std::vector<std::uint32_t> samples;
    for (std::uint32_t index = 0; index < 131072; ++index)
        samples.push_back((index * 2654435761u) & 0xFFFFFF);
    for (auto _ : state)
        benchmark::DoNotOptimize(GifPaletteQuantizer::medianCut(samples, 256, [] { return false; }));
}
BENCHMARK(BM_MedianCutOfAFullSample)->Unit(benchmark::kMillisecond);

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
enum class GifSource { testPattern = 0, screenLike = 1 };

// The screen-like recording at the generated recordings' size and rate, made once beside them (in the
// folder KV_BENCH_RECORDINGS names, or the bench's own).
std::filesystem::path screenLikeRecording(int seconds)
{
    const char* keptFolder = std::getenv("KV_BENCH_RECORDINGS");
    const std::filesystem::path folder = keptFolder && *keptFolder ? std::filesystem::path(keptFolder) : benchFolder();
    auto path = folder / ("screen-like-" + std::to_string(seconds) + ".mov");
    if (!std::filesystem::exists(path)) {
        prepareExportEnvironment();
        const auto partial = folder / ("screen-like-" + std::to_string(seconds) + "." + std::to_string(getpid()) + ".part.mov");
        test::writeScreenLikeClip(partial, { recordingWidth, recordingHeight, 60, static_cast<double>(seconds) });
        // Named only once whole, so a run cut short leaves no half recording for the next to take.
        std::filesystem::rename(partial, path);
    }
    return path;
}

std::filesystem::path recordingOf(GifSource source, int seconds)
{
    return source == GifSource::screenLike ? screenLikeRecording(seconds) : generatedRecording(seconds);
}

std::string sourceName(GifSource source)
{
    return source == GifSource::screenLike ? "screen" : "pattern";
}

// The plain recording, no card: both sides code the same pictures.
Project plainProject(GifSource source, int seconds)
{
    Project project(Url::fileUrl(recordingOf(source, seconds).string()), seconds, NoStoredPreferences());
    project.look = ProjectLook::plain();
    return project;
}

double fileMiB(const std::filesystem::path& path) { return static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0); }

// Where a side leaves its GIF for the comparison of frames, when the pair asked for it.
void keepOutput(const std::filesystem::path& output, const std::string& name)
{
    if (const char* folder = std::getenv("KV_GIF_KEEP"); folder && *folder)
        std::filesystem::copy_file(output, std::filesystem::path(folder) / name, std::filesystem::copy_options::overwrite_existing);
}

// Ours: 10 s of the recording at the height given (1080 or 720), 15 frames a second, quality 100, on
// a pool of every processor.
void gifOfRecording(benchmark::State& state)
{
    prepareExportEnvironment();
    const int height = static_cast<int>(state.range(0));
    const auto source = static_cast<GifSource>(state.range(1));
    const Project project = plainProject(source, 10);
    SystemClock clock;
    WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()));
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
    keepOutput(output, "ours-" + sourceName(source) + "-" + std::to_string(height) + ".gif");
}
BENCHMARK(gifOfRecording)->ArgsProduct({ { 720, 1080 }, { 0, 1 } })->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The peer: ffmpeg's two-pass palette (palettegen, then paletteuse with its default dithering) on the
// same recording scaled to the same height, at the same rate.
void ffmpegGifOfRecording(benchmark::State& state)
{
    const int height = static_cast<int>(state.range(0));
    const auto kind = static_cast<GifSource>(state.range(1));
    const auto source = recordingOf(kind, 10);
    const auto output = benchFolder() / "ffmpeg.gif";
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + source.string() + "' -an -vf 'fps=15,scale=-2:" + std::to_string(height)
        + ":flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse' '" + output.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.SetLabel(command);
    state.counters["file MiB"] = fileMiB(output);
    keepOutput(output, "ffmpeg-" + sourceName(kind) + "-" + std::to_string(height) + ".gif");
}
BENCHMARK(ffmpegGifOfRecording)->ArgsProduct({ { 720, 1080 }, { 0, 1 } })->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Both sides in rounds: the medians of their whole processes' wall times and file sizes, and of the
// ratios round by round (ours over ffmpeg's: below 1 is faster or smaller); then the middle frame of
// each side's GIF as a PNG beside the other's.
void gifAgainstFfmpeg(benchmark::State& state)
{
    prepareExportEnvironment();
    const int height = static_cast<int>(state.range(0));
    const auto source = static_cast<GifSource>(state.range(1));
    const int rounds = static_cast<int>(state.range(2));
    // Made here, so that no timed process makes its own.
    setenv("KV_BENCH_RECORDINGS", recordingOf(source, 10).parent_path().c_str(), 1);
    const auto kept = test::screenshotFolder() / "gif";
    std::filesystem::create_directories(kept);
    setenv("KV_GIF_KEEP", kept.c_str(), 1);
    const std::string size = "/" + std::to_string(height) + "/" + std::to_string(state.range(1)) + "/";
    std::optional<std::vector<std::vector<SeparateProcessRun>>> runs;
    std::string failed;
    for (auto _ : state) {
        runs = runInterleaved({ "gifOfRecording" + size, "ffmpegGifOfRecording" + size }, rounds, { "file MiB" }, failed);
        if (!runs) {
            state.SkipWithError((failed + " failed").c_str());
            return;
        }
    }
    const auto wall = [](const SeparateProcessRun& run) { return run.wallSeconds; };
    const auto file = [](const SeparateProcessRun& run) { return run.counters.at("file MiB"); };
    const auto medianOf = [&](std::size_t side, double (*figure)(const SeparateProcessRun&)) {
        std::vector<double> values;
        for (const auto& run : (*runs)[side])
            values.push_back(figure(run));
        return median(values);
    };
    state.counters["ours s"] = medianOf(0, wall);
    state.counters["ffmpeg s"] = medianOf(1, wall);
    state.counters["ours MiB"] = medianOf(0, file);
    state.counters["ffmpeg MiB"] = medianOf(1, file);
    state.counters["time ours/ffmpeg"] = medianRatio((*runs)[0], (*runs)[1], wall);
    state.counters["size ours/ffmpeg"] = medianRatio((*runs)[0], (*runs)[1], file);
    for (const char* side : { "ours", "ffmpeg" }) {
        const std::string name = std::string(side) + "-" + sourceName(source) + "-" + std::to_string(height);
        const auto gif = kept / (name + ".gif");
        const auto frame = kept / (name + "-frame75.png");
        const std::string extract = "ffmpeg -nostdin -v error -y -i '" + gif.string() + "' -vf 'select=eq(n\\,75)' -frames:v 1 '" + frame.string() + "'";
        if (std::system(extract.c_str()) != 0)
            state.SkipWithError("a frame could not be taken from a GIF");
    }
}
BENCHMARK(gifAgainstFfmpeg)->ArgsProduct({ { 720, 1080 }, { 0, 1 }, { 3 } })->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}
