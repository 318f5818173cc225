#include "app/storage/ProjectBundleRootBookkeeping.h"

#include "app/model/ProjectBundleError.h"
#include "app/storage/ProjectBundleDescriptorIO.h"

#include <algorithm>
#include <unistd.h>

namespace kestrovane::ProjectBundleRootBookkeeping {

bool isSystemManagedAttributeName(std::string_view name)
{
    auto equals = [&](std::string_view managed) { return name == managed; };
    auto beginsWith = [&](std::string_view prefix) { return name.starts_with(prefix); };
    return std::ranges::any_of(systemManagedAttributeNames, equals) || std::ranges::any_of(systemManagedAttributePrefixes, beginsWith);
}

DurableFileMetadataVersion metadataVersion(int descriptor, bool excludingNewPackageAccessGrant, FileSystem& fileSystem)
{
    // No access grant exists here: the flag is kept for callers that pass it, and excludes nothing.
    (void)excludingNewPackageAccessGrant;
    bool providerState = hasProviderPackageState(descriptor, fileSystem);
    auto version = DurableFileMetadataVersion::capture(descriptor, isSystemManagedAttributeName, fileSystem);
    if (hasProviderPackageState(descriptor, fileSystem) != providerState)
        throw ProjectBundleError::invalidSaveDestination();
    return version;
}

bool hasProviderPackageState(int descriptor, FileSystem& fileSystem)
{
    // The status read still proves the descriptor usable, as callers rely on its errors.
    (void)fileSystem.status(descriptor);
    return false;
}

void initializeNewPackageFlag(const Url& url, const ProjectBundleIO::FileIdentity& matching, FileSystem& fileSystem)
{
    auto root = ProjectBundleDescriptorIO::openRootDirectory(url.path(), fileSystem);
    const auto& opened = root.snapshot;
    if (opened.device != matching.device || opened.inode != matching.inode || opened.owner != ::geteuid())
        throw ProjectBundleError::invalidSaveDestination();
    // Linux has no package bit to set: the file manager recognises a package by its extension.
    auto now = ProjectBundleDescriptorIO::pathSnapshotWithoutFollowingSymlink(url.path(), fileSystem);
    if (now.device != matching.device || now.inode != matching.inode || now.generation != opened.generation
        || now.fileType != opened.fileType)
        throw ProjectBundleError::invalidSaveDestination();
}

}
