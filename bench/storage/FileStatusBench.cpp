#include "platform/fs/FileSystem.h"
#include "platform/fs/OpenFlags.h"
#include "tests/support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>

// The check every folder on a journal's walk gets, twice: the record of the opened folder and the record
// of what its path names now, compared. With the generation each record also reads the file handle;
// without it (the folder is held open meanwhile) it is one statx. Compare the two per pair.
static void statusOfAHeldFolderAndItsPath(benchmark::State& state)
{
    using namespace kestrovane;
    const auto generation = state.range(0) ? StatusGeneration::read : StatusGeneration::notNeeded;
    test::TemporaryDirectory folder;
    const auto path = (folder / "a" / "b").string();
    std::filesystem::create_directories(path);
    auto& fileSystem = FileSystem::real();
    auto held = fileSystem.openAt(AT_FDCWD, path, folderOpenFlags);
    for (auto _ : state) {
        auto opened = fileSystem.status(held.get(), generation);
        auto named = fileSystem.statusAt(AT_FDCWD, path, generation);
        benchmark::DoNotOptimize(opened.sameIdentity(named));
    }
    state.SetLabel(state.range(0) ? "with the generation" : "without");
}
BENCHMARK(statusOfAHeldFolderAndItsPath)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
