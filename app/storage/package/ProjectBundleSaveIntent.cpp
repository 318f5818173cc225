#include "app/storage/package/ProjectBundleSaveIntent.h"

#include "app/storage/package/ProjectBundleDescriptorIO.h"

namespace kestrovane {

bool permitsManagedCloning(ProjectBundleSaveIntent intent, const std::optional<ProjectBundleSourceProvenance>& provenance, const Url& destination,
    const ProjectBundleIO::SaveDestinationSnapshot& snapshot, FileSystem& fileSystem)
{
    if (intent == ProjectBundleSaveIntent::independentCopy || !provenance)
        return false;
    if (ProjectBundleIO::canonicalDestinationURL(provenance->bundleURL) != destination)
        return false;
    const auto& source = provenance->rootSnapshot;
    if (!snapshot.identity || *snapshot.identity != ProjectBundleIO::FileIdentity::of(source))
        return false;
    try {
        auto now = ProjectBundleDescriptorIO::pathSnapshotWithoutFollowingSymlink(destination.path(), fileSystem);
        return now.sameIdentity(source);
    } catch (...) {
        return false;
    }
}

}
