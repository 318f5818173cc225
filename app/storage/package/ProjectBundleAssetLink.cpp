#include "app/storage/package/ProjectBundleAssetLink.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/package/ProjectBundleAssetClone.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleEntryName.h"
#include "app/storage/package/ProjectBundleSecureFileAccess.h"
#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"

#include <map>
#include <mutex>

namespace kestrovane::ProjectBundleAssetLink {

namespace {

namespace IO = ProjectBundleDescriptorIO;
using Snapshot = ProjectBundleDescriptorSnapshot;

constexpr int maximumNameAttempts = 10'000;

// The names made so far, by device and inode. A held file keeps its inode, so a count read while the
// file is held open is about that file alone.
struct NamesMade {
    std::mutex mutex;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> counts;
};

NamesMade& namesMade()
{
    static NamesMade shared;
    return shared;
}

void noteNameMade(const Snapshot& file)
{
    auto& names = namesMade();
    std::lock_guard lock(names.mutex);
    ++names.counts[{ file.device, file.inode }];
}
constexpr std::size_t maximumAttributeListBytes = 1'048'576;

// A link shares the attributes too, and they cannot be taken off the new name alone.
bool hasUserAttributes(int source, FileSystem& fileSystem)
{
    if (fileSystem.extendedAttributeListSize(source) > maximumAttributeListBytes)
        return true;
    for (const auto& name : fileSystem.extendedAttributeNames(source)) {
        if (!ProjectBundleAssetClone::isSystemAttribute(name))
            return true;
    }
    return false;
}

// No hard links on this file system (or not for this file), the link limit, or no /proc to name the
// held file by.
bool isUnsupportedLinkError(int error)
{
    return error == EPERM || error == EMLINK || error == ENOENT || error == EXDEV || error == EOPNOTSUPP || error == ENOTSUP
        || error == ENOSYS;
}

// The held file with one name more, and nothing else about it changed: the link moves only the
// link count and the change time.
bool isLinkedVersion(const Snapshot& initial, const Snapshot& now)
{
    auto expected = initial;
    expected.linkCount += 1;
    return now.sameExceptChangeTime(expected);
}

// The new name is the held file, and the held file is the version the save expects plus this name.
void proveLink(int source, const Snapshot& initial, int parent, const std::string& name, FileSystem& fileSystem)
{
    auto linked = ProjectBundleSecureFileAccess::entrySnapshot(name, parent, fileSystem);
    if (!linked || !linked->sameIdentity(initial) || !isLinkedVersion(initial, *linked))
        refuseSaveDestination();
    if (IO::snapshot(source, fileSystem) != *linked)
        refuseSaveDestination();
}

}

std::optional<Url> linkIfSupported(int source, const ProjectBundleDescriptorSnapshot& expected, const Url& destination, FileSystem& fileSystem)
{
    auto [folder, preferred] = ProjectBundleEntryName::folderAndName(destination);
    auto parent = IO::openRootDirectory(folder, fileSystem);
    auto initial = IO::snapshot(source, fileSystem);
    if (!ProjectBundleAssetClone::permitsSharing(initial, expected, parent.snapshot, source, parent.descriptor.get(), fileSystem)
        || hasUserAttributes(source, fileSystem))
        return std::nullopt;
    // The new package may be all that is left of the data after the old one goes, so it must be on disk
    // by then: the link names the held file itself, and the package's own flush after its last file
    // (ProjectBundleDurability) flushes this very file and the folder that holds the name, before the
    // commit records or installs anything. A flush here would only repeat it.
    if (IO::snapshot(source, fileSystem) != initial)
        refuseSaveDestination();

    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        auto name = ProjectBundleEntryName::numberedCandidate(preferred, attempt);
        IO::requireSafeEntryName(name);
        try {
            fileSystem.linkDescriptor(source, parent.descriptor.get(), name);
        } catch (const PosixError& error) {
            if (error.errorNumber() == EEXIST)
                continue;
            if (isUnsupportedLinkError(error.errorNumber()))
                return std::nullopt;
            throw;
        }
        // The name is there from now on, whatever follows, and it is ours.
        noteNameMade(initial);
        try {
            proveLink(source, initial, parent.descriptor.get(), name, fileSystem);
        } catch (...) {
            ProjectBundleSecureFileAccess::unlinkEntryIfIdentityMatches(name, parent.descriptor.get(), DurableTemporaryIdentity::of(initial),
                fileSystem);
            throw;
        }
        return Url::fileUrl((folder / name).native());
    }
    throw FileError(FileError::Code::fileWriteFileExists);
}

std::uint64_t namesMadeFor(const ProjectBundleDescriptorSnapshot& file)
{
    auto& names = namesMade();
    std::lock_guard lock(names.mutex);
    auto found = names.counts.find({ file.device, file.inode });
    return found == names.counts.end() ? 0 : found->second;
}

}
