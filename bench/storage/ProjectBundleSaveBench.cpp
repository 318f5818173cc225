// Project saves against the size of their media. The goal: saving in place with 1 GiB of unchanged
// media takes at most twice the same save with 1 MiB, on ext4 as on btrfs (set KV_SAVE_BENCH_ROOT to a
// private folder on the volume to measure); and the 1 MiB save in place takes at most 1.5 times what a
// user would run instead to keep the package safely: `cp -r` of it, then `sync` of its file system.

#include "app/model/project/Project.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/package/ProjectBundleSave.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <vector>

using namespace kestrovane;

namespace {

// Where the packages go: KV_SAVE_BENCH_ROOT when set (a private folder on the file system to measure,
// such as a loop-mounted btrfs volume), else the private fixture folder beside the program.
std::filesystem::path benchRoot()
{
    if (const char* root = std::getenv("KV_SAVE_BENCH_ROOT"); root && *root)
        return root;
    return test::privateFixtureBase();
}

// A private support folder with a ready recovery lease and journal, and a recording of the given size
// outside any package. Packages go beside it, on the same disk.
struct SaveBench {
    test::TemporaryDirectory folder { benchRoot() };
    Paths::ScopedOverrides overrides { { .home = folder / "home", .dataHome = folder / "data", .temporaryDirectory = folder / "tmp" } };
    std::unique_ptr<SharedRecoveryProcessLease> lease;
    std::unique_ptr<DurableTemporaryJournal> journal;
    UserDefaults defaults { folder / "recovery-defaults.json" };
    UserDefaults preferences { folder / "preferences.json" };
    std::filesystem::path recording = folder / "recording.mov";

    explicit SaveBench(std::int64_t bytes)
    {
        std::filesystem::create_directories(folder / "data");
        std::filesystem::permissions(folder / "data", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(folder / "projects");
        auto root = RecordingStorageNamespace::currentApplicationSupportDirectoryURL();
        lease = std::make_unique<SharedRecoveryProcessLease>(root, SharedRecoveryProcessLease::sharedLockFilename);
        lease->start([] {}).wait();
        journal = std::make_unique<DurableTemporaryJournal>(root / "DurableOutput" / "temporary-items-v1.json",
            DurableTemporaryJournal::StoragePurpose::projectRecovery, lease.get());
        std::vector<char> chunk(1 << 20);
        for (std::size_t index = 0; index < chunk.size(); ++index)
            chunk[index] = static_cast<char>(index * 131);
        {
            std::ofstream out(recording, std::ios::binary);
            for (std::int64_t written = 0; written < bytes; written += static_cast<std::int64_t>(chunk.size()))
                out.write(chunk.data(), static_cast<std::streamsize>(std::min<std::int64_t>(bytes - written, chunk.size())));
        }
        // On disk before anything is timed: a recording that is still being written back would slow
        // every flush of the saves (ext4 commits its journal behind it).
        auto written = FileSystem::real().openAt(AT_FDCWD, recording.native(), O_RDONLY | O_CLOEXEC);
        FileSystem::real().sync(written.get());
    }

    Url package(const std::string& name) const { return Url::fileUrl((folder / "projects" / name).native()); }

    ProjectBundleIO::SavedBundleURLs save(const Project& project, const Url& to, ProjectBundleSaveIntent intent,
        const ProjectBundleIO::AssetReadLeases& leases = {})
    {
        ProjectBundleIO::SaveEnvironment environment;
        environment.sharedRecoveryProcessLease = lease.get();
        environment.recoveryDefaults = &defaults;
        environment.onMainThread = [](const std::function<void()>& call) { call(); };
        environment.durableTemporaryJournal = journal.get();
        auto prepared = ProjectBundleIO::prepareSaveDestination(to, std::nullopt);
        return ProjectBundleIO::save(ProjectDocument::forSaving(project, {}), nullptr, to, intent, prepared, std::nullopt, leases,
            environment);
    }
};

// A new package each time: the recording is copied in once, in large chunks.
void saveNewPackage(benchmark::State& state)
{
    SaveBench bench(state.range(0));
    auto project = Project(Url::fileUrl(bench.recording.native()), 60, bench.preferences);
    int index = 0;
    for (auto _ : state) {
        auto to = bench.package("New " + std::to_string(index++) + ".kestrovane");
        benchmark::DoNotOptimize(bench.save(project, to, ProjectBundleSaveIntent::independentCopy));
        state.PauseTiming();
        std::filesystem::remove_all(to.path());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Saving over the package the project came from, with its media unchanged: cloned where the file system
// shares extents, else linked, so the time stays that of a save with small media.
void saveUnchangedMediaInPlace(benchmark::State& state)
{
    SaveBench bench(state.range(0));
    auto to = bench.package("Demo.kestrovane");
    bench.save(Project(Url::fileUrl(bench.recording.native()), 60, bench.preferences), to, ProjectBundleSaveIntent::independentCopy);
    for (auto _ : state) {
        state.PauseTiming();
        auto project = ProjectBundleIO::load(to, bench.preferences).project;
        auto leases = ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(project);
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench.save(project, to, ProjectBundleSaveIntent::inPlace, leases));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// What a user would do instead to keep a second version safely: copy the package with `cp -r` and
// flush the file system it is on with `sync -f`, since the save's copy is on disk when it returns. Both
// run as whole processes, as the user would run them.
void copyPackageWithCpAndSync(benchmark::State& state)
{
    SaveBench bench(state.range(0));
    auto from = bench.package("Demo.kestrovane");
    bench.save(Project(Url::fileUrl(bench.recording.native()), 60, bench.preferences), from, ProjectBundleSaveIntent::independentCopy);
    auto to = bench.package("Copy.kestrovane");
    const auto command = "cp -r '" + from.path() + "' '" + to.path() + "' && sync -f '" + to.path() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp -r or sync failed");
        state.PauseTiming();
        std::filesystem::remove_all(to.path());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}

BENCHMARK(saveNewPackage)->Arg(1 << 20)->Arg(1 << 30)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(saveUnchangedMediaInPlace)->Arg(1 << 20)->Arg(1 << 30)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(copyPackageWithCpAndSync)->Arg(1 << 20)->Arg(1 << 30)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
