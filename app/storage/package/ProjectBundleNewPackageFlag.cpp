#include "app/storage/package/ProjectBundleNewPackageFlag.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"

#include <unistd.h>

namespace kestrovane::ProjectBundleRootBookkeeping {

void initializeNewPackageFlag(const Url& url, const ProjectBundleIO::FileIdentity& matching, FileSystem& fileSystem)
{
    auto root = ProjectBundleDescriptorIO::openRootDirectory(url.path(), fileSystem);
    const auto& opened = root.snapshot;
    if (ProjectBundleIO::FileIdentity::of(opened) != matching || opened.owner != ::geteuid())
        throw ProjectBundleError::invalidSaveDestination();
    // Linux has no package bit to set: the file manager recognises a package by its extension.
    auto now = ProjectBundleDescriptorIO::pathSnapshotWithoutFollowingSymlink(url.path(), fileSystem);
    if (!now.sameIdentity(opened))
        throw ProjectBundleError::invalidSaveDestination();
}

}
