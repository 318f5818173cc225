#include "bench/export/ExportBenchSupport.h"

#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/image/ImageResource.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <QGuiApplication>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace kestrovane::bench {

std::filesystem::path benchFolder()
{
    static const test::TemporaryDirectory folder { test::privateFixtureBase() };
    return folder.path();
}

void prepareExportEnvironment()
{
    static const bool prepared = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_export";
        static char* argv[] = { name, nullptr };
        // A bench whose widgets need a QApplication makes it first.
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        static Paths::ScopedOverrides overrides({ .home = benchFolder() / "home", .dataHome = benchFolder() / "data",
            .configHome = benchFolder() / "config", .temporaryDirectory = benchFolder() });
        RecordingStorageNamespace::ensureApplicationSupportBase();
        SharedRecoveryProcessLease::shared().start([] {}).wait();
        return true;
    }();
    (void)prepared;
}

std::filesystem::path generatedRecording(int seconds)
{
    // A folder named by KV_BENCH_RECORDINGS keeps the recordings from one run to the next, so that a
    // process timed from outside spends its time on the export rather than on making its source.
    // Tagged BT.709 limited range, as the recorder writes its recordings.
    const char* kept = std::getenv("KV_BENCH_RECORDINGS");
    const std::filesystem::path folder = kept && *kept ? std::filesystem::path(kept) : benchFolder();
    auto path = folder / ("recording-" + std::to_string(seconds) + ".mp4");
    if (!std::filesystem::exists(path)) {
        const auto partial = folder / ("recording-" + std::to_string(seconds) + "." + std::to_string(getpid()) + ".part");
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(recordingWidth) + "x"
            + std::to_string(recordingHeight) + ":rate=60:duration=" + std::to_string(seconds)
            + " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds)
            + " -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709"
            + " -c:a aac -f mp4 '" + partial.string() + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        // Named only once whole, so a run cut short leaves no half recording for the next to take.
        std::filesystem::rename(partial, path);
    }
    return path;
}

Project styledProject(const std::filesystem::path& source, double seconds)
{
    Project project(Url::fileUrl(source.string()), seconds, NoStoredPreferences());
    project.look = styledCardLook();
    return project;
}

void requirePointerArtwork()
{
    const auto artwork = ImageResource::file("CursorPointer", ".svg");
    if (!artwork || !std::filesystem::is_regular_file(*artwork))
        throw std::runtime_error("the pointer cannot be drawn: its artwork " + (artwork ? artwork->string() : std::string("CursorPointer.svg"))
            + " is missing; run the benchmark from its build tree's bin/ folder, whose share/kestrovane/ holds it");
}

Project styledProjectUnderTheCursor(const std::filesystem::path& source, double seconds)
{
    Project project = styledProject(source, seconds);
    std::vector<CursorSample> samples;
    for (int index = 0; index <= static_cast<int>(seconds * 60); ++index) {
        const double time = index / 60.0;
        // A new place every two seconds, reached in the first half second, with a click on arrival.
        const int leg = static_cast<int>(time / 2);
        const double progress = std::min((time - leg * 2) / 0.5, 1.0);
        const auto place = [](int at) { return Point { 0.2 + 0.6 * ((at * 37) % 10) / 9.0, 0.2 + 0.6 * ((at * 53) % 7) / 6.0 }; };
        const Point from = place(leg);
        const Point to = place(leg + 1);
        CursorSample sample;
        sample.timestamp = time;
        sample.x = from.x + (to.x - from.x) * progress;
        sample.y = from.y + (to.y - from.y) * progress;
        sample.isPressed = progress >= 1 && time - leg * 2 < 0.6;
        samples.push_back(sample);
    }
    project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
    project.zoomSpans = { automaticZoomSpan(5, 12) };
    return project;
}

double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}
