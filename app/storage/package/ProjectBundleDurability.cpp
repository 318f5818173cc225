#include "app/storage/package/ProjectBundleDurability.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "platform/text/UnicodeScalars.h"
#include "platform/fs/OpenFlags.h"

#include <algorithm>
#include <fcntl.h>

namespace kestrovane::ProjectBundleDurability {

namespace {

namespace IO = ProjectBundleDescriptorIO;

constexpr const char* managedDirectories[] = { IO::mediaDirectoryName, IO::backgroundsDirectoryName };

// The file's descriptor and its name must both still be the entry that was opened.
void syncEntry(const std::string& name, int parent, FileSystem& fileSystem)
{
    auto file = IO::openRegularEntry(name, parent, fileSystem);
    fileSystem.sync(file.descriptor.get());
    requireSameSnapshot(IO::snapshot(file.descriptor.get(), fileSystem), file.snapshot);
    requireSameSnapshot(IO::entrySnapshot(name, parent, fileSystem), file.snapshot);
}

// Flushes the folder's files in name order and then the folder; answers how many names it listed.
std::int64_t syncManagedDirectory(const std::string& name, int root, std::int64_t listedSoFar, FileSystem& fileSystem)
{
    auto directory = IO::openDirectoryEntry(name, root, fileSystem);
    auto names = boundedEntryNames(directory.descriptor.get(), entryBudget - listedSoFar, fileSystem);
    std::sort(names.begin(), names.end());
    for (const auto& fileName : names)
        syncEntry(fileName, directory.descriptor.get(), fileSystem);
    fileSystem.sync(directory.descriptor.get());
    requireSameSnapshot(IO::snapshot(directory.descriptor.get(), fileSystem), directory.snapshot);
    requireSameSnapshot(IO::entrySnapshot(name, root, fileSystem), directory.snapshot);
    return static_cast<std::int64_t>(names.size());
}

}

std::vector<std::string> boundedEntryNames(int directory, std::int64_t remainingBudget, FileSystem& fileSystem)
{
    if (remainingBudget < 0)
        refuseSaveDestination();
    auto own = fileSystem.openAt(directory, ".", folderOpenFlags);
    auto entries = fileSystem.listDirectory(own.get(), static_cast<std::size_t>(remainingBudget));
    if (entries.size() > static_cast<std::size_t>(remainingBudget))
        refuseSaveDestination();
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& entry : entries) {
        if (!UnicodeScalars::isValidUtf8(entry.name))
            refuseSaveDestination();
        names.push_back(std::move(entry.name));
    }
    return names;
}

void synchronizeCompleteBundle(const Url& bundleURL, const ProjectBundleIO::FileIdentity& expectedRootIdentity, FileSystem& fileSystem)
{
    std::filesystem::path bundlePath = bundleURL.path();
    auto root = IO::openRootDirectory(bundlePath, fileSystem);
    if (ProjectBundleIO::FileIdentity::of(root.snapshot) != expectedRootIdentity)
        refuseSaveDestination();
    int rootDescriptor = root.descriptor.get();

    syncEntry(IO::projectFileName, rootDescriptor, fileSystem);
    std::int64_t listed = 0;
    for (const char* directory : managedDirectories)
        listed += syncManagedDirectory(directory, rootDescriptor, listed, fileSystem);

    fileSystem.sync(rootDescriptor);
    // The system may move the root's change time and bookkeeping flags by itself meanwhile.
    if (!IO::snapshot(rootDescriptor, fileSystem).sameExceptSystemBookkeeping(root.snapshot))
        refuseSaveDestination();
    if (!IO::pathSnapshotWithoutFollowingSymlink(bundlePath, fileSystem).sameExceptSystemBookkeeping(root.snapshot))
        refuseSaveDestination();
}

}
