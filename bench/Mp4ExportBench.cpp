// The throughput and memory of an MP4 export: a 1080p60 recording with stereo AAC exported as H.264 at
// its average bit rate through the whole writer (decode, compose with a card, shadow and rounded
// corners, BGRA to 4:2:0, libx264, AAC with de-hiss, durable commit). Goal: frames/s at least 0.9 × what
// `ffmpeg` reaches with the same encoder options (the label prints them; run
//   ffmpeg -i <recording> <options> -c:a aac -b:a 128k -f mp4 -y /tmp/out.mp4
// and compare its fps), and the peak memory of the 120 s export within 10 % of the 20 s one. Run by hand,
// each length in a process of its own, as the peak RSS counter is the whole process's:
//   bench_mp4_export --benchmark_filter=mp4Export/20
//   bench_mp4_export --benchmark_filter=mp4Export/120
#include "app/model/project/Project.h"
#include "app/render/export/ExportProgressCoordinator.h"
#include "app/render/export/ExportVideoEncoderOptions.h"
#include "app/render/export/VideoExporter.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

using namespace kestrovane;

namespace {

class NoStoredPreferences final : public DefaultsReading {
public:
    std::optional<DefaultsValue> value(std::string_view) const override { return std::nullopt; }
};

// A private folder: the recovery storage refuses one whose ancestors others may write.
std::filesystem::path benchFolder()
{
    static const test::TemporaryDirectory folder { test::privateFixtureBase() };
    return folder.path();
}

// Exports commit through the recovery storage, kept inside the bench's folder.
void prepareEnvironment()
{
    static const bool prepared = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_mp4_export";
        static char* argv[] = { name, nullptr };
        new QGuiApplication(argc, argv);
        static Paths::ScopedOverrides overrides({ .home = benchFolder() / "home", .dataHome = benchFolder() / "data",
            .configHome = benchFolder() / "config", .temporaryDirectory = benchFolder() });
        RecordingStorageNamespace::ensureApplicationSupportBase();
        SharedRecoveryProcessLease::shared().start([] {}).wait();
        return true;
    }();
    (void)prepared;
}

std::filesystem::path recording(int seconds)
{
    auto path = benchFolder() / ("recording-" + std::to_string(seconds) + ".mp4");
    if (!std::filesystem::exists(path)) {
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=60:duration=" + std::to_string(seconds)
            + " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds)
            + " -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" + path.string() + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    return path;
}

Project styledProject(const std::filesystem::path& source, double seconds)
{
    Project project(Url::fileUrl(source.string()), seconds, NoStoredPreferences());
    project.look = ProjectLook::plain();
    project.look.canvasScale = 0.85;
    project.look.contentCornerRadius = 12;
    project.look.contentShadowEnabled = true;
    project.look.contentShadowOpacity = 0.5;
    project.look.contentShadowRadius = 30;
    project.look.contentBorderEnabled = true;
    return project;
}

long peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void mp4Export(benchmark::State& state)
{
    prepareEnvironment();
    const int seconds = static_cast<int>(state.range(0));
    const auto source = recording(seconds);
    const Project project = styledProject(source, seconds);
    const ExportEncodeAttempt h264 = ExportFailurePolicy::encodeAttemptCandidates[1];
    SystemClock clock;
    MainExecutor timers { clock };
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto output = benchFolder() / "export.mp4";
        std::filesystem::remove(output);
        const Url outputURL = Url::fileUrl(output.string());
        auto lease = ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.acquire(outputURL); });
        auto configuration = VideoExporter::makeConfiguration(project, 80, outputURL, *lease, h264);
        state.SetLabel("ffmpeg options: " + [&] {
            std::string text;
            auto format = VideoWriterPixelBufferFormat::preferred(configuration.videoCodec, false);
            for (const auto& argument : VideoEncoderOptionMapping::commandLineArguments(ExportVideoEncoderOptions::codecType(configuration.videoCodec),
                     ExportVideoEncoderOptions::fromPlan(configuration.compressionPlan, format)))
                text += argument + " ";
            return text;
        }());
        ExportProgressCoordinator progress("mp4", [](double) {}, clock);
        VideoWriterPipeline::Environment environment;
        environment.finishTimers = &timers;
        frames += VideoWriterPipeline::write(configuration, progress, { [] { return false; } }, {}, environment).frameCount;
        ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(*lease); });
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["peak RSS MiB"] = static_cast<double>(peakResidentKilobytes()) / 1024;
}

}

BENCHMARK(mp4Export)->Arg(20)->Arg(120)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
