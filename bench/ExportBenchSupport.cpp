#include "ExportBenchSupport.h"

#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <sys/resource.h>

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
    project.look = styledCardLook();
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
