// Project saves against the size of their media. The goal: saving in place with 1 GiB of unchanged
// media takes at most twice the same save with 1 MiB, on ext4 as on btrfs (set KV_SAVE_BENCH_ROOT to a
// private folder on the volume to measure); and the 1 MiB save in place takes at most 1.5 times what a
// user would run instead to keep the package safely: `cp -r` of it, then `sync` of its file system.
// Each case runs at 1 MiB, 256 MiB, 1 GiB and 2 GiB of media; how each side grows with the media, the
// saves against the copy side by side, is read from
//   bench_project_bundle_save --benchmark_filter=saveAgainstCopyAcrossSizes
// (about 9 GiB free on the volume for its 2 GiB: the recording, the package and a copy of it).

#include "bench/export/SideBySideGrowth.h"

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
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kestrovane;

namespace {

constexpr std::int64_t mebibyte = std::int64_t { 1 } << 20;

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

// The waits alone of one save in place: the same flushes on the same kinds of files and folders, after
// the changes that make each one do work, with nothing else done. Flushes that the save needs before
// one next step are issued together here (the save issues them one after another), so this is the
// least any save with this commit can wait on this disk, to set beside the peer below.
struct FlushFloor {
    std::filesystem::path root;
    int journalFolder = -1;
    int projects = -1;
    std::string journal = std::string(3000, 'j');
    std::string registry = std::string(300, 'r');

    static void check(bool ok, const char* what)
    {
        if (!ok)
            throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
    static int openFolder(const std::filesystem::path& path)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(fd >= 0, "open folder");
        return fd;
    }
    static void flush(int fd) { check(::fsync(fd) == 0, "fsync"); }
    static void flushTogether(const std::vector<int>& descriptors)
    {
        std::vector<std::thread> others;
        for (std::size_t index = 1; index < descriptors.size(); ++index)
            others.emplace_back([fd = descriptors[index]] { flush(fd); });
        flush(descriptors.front());
        for (auto& other : others)
            other.join();
    }
    // A journal or registry write: a new file flushed, renamed over the old one, the folder flushed.
    void writeReplacing(const char* name, const std::string& bytes) const
    {
        const std::string temporary = std::string(".") + name + ".tmp";
        int fd = ::openat(journalFolder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        check(fd >= 0, "create");
        check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
        flush(fd);
        ::close(fd);
        check(::renameat(journalFolder, temporary.c_str(), journalFolder, name) == 0, "rename");
        flush(journalFolder);
    }

    // One save: 28 flushes, three groups of them (5, 2 and 2) issued together.
    void save(const std::filesystem::path& package, const std::filesystem::path& media) const
    {
        writeReplacing("registry.json", registry);
        writeReplacing("journal.json", journal);
        const auto temporary = package.parent_path() / ".Demo.tmp";
        for (const auto& folder : { temporary, temporary / "media", temporary / "backgrounds" })
            check(::mkdir(folder.c_str(), 0700) == 0, "mkdir");
        int source = ::open(media.c_str(), O_RDONLY | O_CLOEXEC);
        check(source >= 0, "open media");
        flush(source);
        check(::link(media.c_str(), (temporary / "media" / media.filename()).c_str()) == 0, "link");
        int document = ::open((temporary / "project.json").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        check(document >= 0, "create document");
        check(::write(document, journal.data(), 2000) == 2000, "write document");
        int temporaryFolder = openFolder(temporary), mediaFolder = openFolder(temporary / "media");
        int backgrounds = openFolder(temporary / "backgrounds");
        flushTogether({ document, source, mediaFolder, backgrounds, temporaryFolder });
        writeReplacing("journal.json", journal);
        check(::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, package.c_str(), RENAME_EXCHANGE) == 0, "exchange");
        flushTogether({ projects, temporaryFolder });
        for (int record = 0; record < 3; ++record)
            writeReplacing("journal.json", journal);
        const auto claim = package.parent_path() / ".claim";
        check(::mkdir(claim.c_str(), 0700) == 0, "mkdir claim");
        flush(projects);
        writeReplacing("journal.json", journal);
        const auto held = claim / "item";
        check(::rename(temporary.c_str(), held.c_str()) == 0, "claim");
        int claimFolder = openFolder(claim);
        flushTogether({ projects, claimFolder });
        std::filesystem::remove_all(held);
        flush(claimFolder);
        check(::rmdir(claim.c_str()) == 0, "rmdir claim");
        flush(projects);
        writeReplacing("journal.json", journal);
        for (int fd : { source, document, temporaryFolder, mediaFolder, backgrounds, claimFolder })
            ::close(fd);
    }
};

void flushesAloneOfASaveInPlace(benchmark::State& state)
{
    SaveBench bench(state.range(0));
    FlushFloor floor;
    std::filesystem::create_directories(bench.folder / "journal");
    floor.journalFolder = FlushFloor::openFolder(bench.folder / "journal");
    floor.projects = FlushFloor::openFolder(bench.folder / "projects");
    const auto package = bench.folder / "projects" / "Demo.kestrovane";
    std::filesystem::create_directories(package / "media");
    const auto media = package / "media" / "recording.mov";
    std::filesystem::create_hard_link(bench.recording, media);
    try {
        for (auto _ : state)
            floor.save(package, media);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    ::close(floor.journalFolder);
    ::close(floor.projects);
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

// The wall and processor milliseconds of each run of one side.
struct RunTimes {
    std::vector<double> wall;
    std::vector<double> processor;
};

// `who` names whose processor time counts: this process's (RUSAGE_SELF) for a save, its children's
// (RUSAGE_CHILDREN) for the copy, the shell, `cp` and `sync` together.
double processorMilliseconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto milliseconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3; };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

void timed(RunTimes& into, int who, const std::function<void()>& work)
{
    const double processorBefore = processorMilliseconds(who);
    const auto started = std::chrono::steady_clock::now();
    work();
    into.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    into.processor.push_back(processorMilliseconds(who) - processorBefore);
}

// The save in place, the save to a new package and the copy with `cp -r` and `sync`, with `bytes` of
// media, in `rounds` rounds whose order turns so that none always runs first. Throws when the copy
// fails.
std::array<RunTimes, 3> timeSavesAndCopy(std::int64_t bytes, int rounds)
{
    SaveBench bench(bytes);
    auto from = bench.package("Demo.kestrovane");
    bench.save(Project(Url::fileUrl(bench.recording.native()), 60, bench.preferences), from, ProjectBundleSaveIntent::independentCopy);
    const auto copy = bench.package("Copy.kestrovane");
    const auto created = bench.package("New.kestrovane");
    const auto command = "cp -r '" + from.path() + "' '" + copy.path() + "' && sync -f '" + copy.path() + "'";
    std::array<RunTimes, 3> times;
    const std::array<std::function<void()>, 3> sides {
        [&] {
            auto project = ProjectBundleIO::load(from, bench.preferences).project;
            auto leases = ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(project);
            timed(times[0], RUSAGE_SELF, [&] { bench.save(project, from, ProjectBundleSaveIntent::inPlace, leases); });
        },
        [&] {
            auto project = Project(Url::fileUrl(bench.recording.native()), 60, bench.preferences);
            timed(times[1], RUSAGE_SELF, [&] { bench.save(project, created, ProjectBundleSaveIntent::independentCopy); });
            std::filesystem::remove_all(created.path());
        },
        [&] {
            timed(times[2], RUSAGE_CHILDREN, [&] {
                if (std::system(command.c_str()) != 0)
                    throw std::runtime_error("cp -r or sync failed");
            });
            std::filesystem::remove_all(copy.path());
        },
    };
    // A first round untimed: on a virtual machine whose host takes back the memory its guest frees,
    // whoever first fills the page cache with a copy's size pays for memory touched anew (seconds a
    // GiB here), and the rounds after it reuse the pages the copies before them freed.
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t step = 0; step < sides.size(); ++step)
            sides[(step + static_cast<std::size_t>(round)) % sides.size()]();
        if (round == 0)
            times = {};
    }
    return times;
}

// The two saves against the copy and sync at each size of media: each size's median wall and
// processor times and their ratios, each side's line through the smallest and the largest size (its
// fixed part and its part per MiB) with how far the sizes between lie off it, and this process's peak
// memory after each size (a save that read its media whole would show it there; the copy's is not
// told apart, as a child made from this process starts with this process's peak). A save in place
// should take about the same time at any size, its media linked or cloned; a save to a new package
// copies the media, as `cp -r` does, and should grow as the copy grows: its ratio to the copy at the
// largest size within 10 % of that at 256 MiB. Where the machine is short of free memory, a copy of a
// GiB or more also pays for the pages it makes others give up, on either side and in some rounds
// only, so the processor times tell the growth where the wall times scatter.
void saveAgainstCopyAcrossSizes(benchmark::State& state)
{
    const int rounds = static_cast<int>(state.range(0));
    const std::vector<std::int64_t> sizes { mebibyte, 256 * mebibyte, 1024 * mebibyte, 2048 * mebibyte };
    const auto table = [](const char* figure, const char* ours) { return bench::SideBySideGrowth { figure, "MiB", ours, "cp -r + sync", {} }; };
    auto inPlace = table("save in place, wall ms", "in place");
    auto inPlaceProcessor = table("save in place, processor ms", "in place");
    auto newPackage = table("save to a new package, wall ms", "new package");
    auto newPackageProcessor = table("save to a new package, processor ms", "new package");
    std::vector<double> peakMemory;
    for (auto _ : state) {
        for (const auto bytes : sizes) {
            std::array<RunTimes, 3> times;
            try {
                times = timeSavesAndCopy(bytes, rounds);
            } catch (const std::exception& error) {
                state.SkipWithError(error.what());
                return;
            }
            const double mebibytes = static_cast<double>(bytes >> 20);
            inPlace.points.push_back(bench::sideBySidePoint(mebibytes, times[0].wall, times[2].wall));
            inPlaceProcessor.points.push_back(bench::sideBySidePoint(mebibytes, times[0].processor, times[2].processor));
            newPackage.points.push_back(bench::sideBySidePoint(mebibytes, times[1].wall, times[2].wall));
            newPackageProcessor.points.push_back(bench::sideBySidePoint(mebibytes, times[1].processor, times[2].processor));
            rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            peakMemory.push_back(static_cast<double>(usage.ru_maxrss) / 1024);
        }
    }
    inPlace.print(stdout, 1, 0);
    inPlaceProcessor.print(stdout, 1, 0);
    newPackage.print(stdout, 256, 0.1);
    newPackageProcessor.print(stdout, 256, 0.1);
    std::printf("\npeak RSS MiB of this process after each size\n");
    for (std::size_t index = 0; index < peakMemory.size(); ++index)
        std::printf("%10g %14.1f\n", inPlace.points[index].size, peakMemory[index]);
    std::fflush(stdout);
    for (const auto& point : inPlace.points)
        state.counters["in place/copy " + std::to_string(static_cast<int>(point.size)) + " MiB"] = point.ratio;
    for (const auto& point : newPackage.points)
        state.counters["new package/copy " + std::to_string(static_cast<int>(point.size)) + " MiB"] = point.ratio;
    state.counters["new package/copy 2048 over 256 MiB"] = newPackage.ratioOfRatios(256);
    state.counters["new package/copy processor 2048 over 256 MiB"] = newPackageProcessor.ratioOfRatios(256);
}

}

BENCHMARK(saveNewPackage)->Arg(mebibyte)->Arg(256 * mebibyte)->Arg(1024 * mebibyte)->Arg(2048 * mebibyte)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(saveUnchangedMediaInPlace)->Arg(mebibyte)->Arg(256 * mebibyte)->Arg(1024 * mebibyte)->Arg(2048 * mebibyte)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(flushesAloneOfASaveInPlace)->Arg(mebibyte)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(copyPackageWithCpAndSync)->Arg(mebibyte)->Arg(256 * mebibyte)->Arg(1024 * mebibyte)->Arg(2048 * mebibyte)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(saveAgainstCopyAcrossSizes)->Arg(5)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
