#pragma once

#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane {

// Flushing a finished temporary package to stable storage before it is installed: "project.json",
// every file of "media" and of "backgrounds" with the folder itself, then the package folder, each
// proven after its flush to be the unchanged entry that was opened. Nothing reached through a swapped
// folder, a link or a rename counts as flushed.
namespace ProjectBundleDurability {

// Names listed across both managed folders in one sync.
inline constexpr std::int64_t entryBudget = 4096;

// The entry about to be flushed, as a test hook sees it.
struct SyncTarget {
    struct RegularFile {
        std::string path; // "project.json", or the managed folder, "/" and the file name
        bool operator==(const RegularFile&) const = default;
    };
    struct ManagedDirectory {
        std::string name;
        bool operator==(const ManagedDirectory&) const = default;
    };
    struct Root {
        bool operator==(const Root&) const = default;
    };

    std::variant<RegularFile, ManagedDirectory, Root> value;

    static SyncTarget regularFile(std::string path) { return { RegularFile { std::move(path) } }; }
    static SyncTarget managedDirectory(std::string name) { return { ManagedDirectory { std::move(name) } }; }
    static SyncTarget root() { return { Root {} }; }

    bool operator==(const SyncTarget&) const = default;
};

// Called just before each flush; a throw ends the sync like a failed flush. Production passes none.
using SyncHook = std::function<void(const SyncTarget&)>;

void synchronizeCompleteBundle(const Url& bundleURL, const ProjectBundleIO::FileIdentity& expectedRootIdentity,
    const SyncHook& beforeSyncForTesting = {}, FileSystem& = FileSystem::real());

// Calls the hook, then flushes the descriptor.
void synchronize(int descriptor, const SyncTarget&, const SyncHook& beforeSyncForTesting, FileSystem& = FileSystem::real());

// The folder's names in directory order, read through a descriptor of its own. More names than the
// budget, a negative budget, or a name that is not UTF-8 fail with invalidSaveDestination.
std::vector<std::string> boundedEntryNames(int directory, std::int64_t remainingBudget, FileSystem& = FileSystem::real());

}

}
