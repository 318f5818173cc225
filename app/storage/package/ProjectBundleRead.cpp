#include "app/storage/package/ProjectBundleDescriptorIO.h"

#include "app/model/project/ProjectBundleError.h"
#include "platform/fs/FileError.h"

namespace kestrovane::ProjectBundleDescriptorIO {

namespace {

void requireRootMatches(const ProjectBundleDescriptorSnapshot& recorded, const ProjectBundleDescriptorSnapshot& current)
{
    if (!recorded.sameExceptSystemBookkeeping(current))
        throw ProjectBundleError::invalidSaveDestination();
}

}

ProjectBundleSourceProvenance readBundle(const Url& bundleURL, const DecodeStep& decode, FileSystem& fileSystem)
{
    if (!bundleURL.localFilePath())
        throw ProjectBundleError::invalidSaveDestination();
    auto standardized = bundleURL.standardizedFileUrl();
    std::filesystem::path bundlePath = standardized.path();

    auto root = openRootDirectory(bundlePath, fileSystem);
    auto project = openRegularEntry(projectFileName, root.descriptor.get(), fileSystem);
    if (project.snapshot.size > maximumProjectFileBytes)
        throw FileError(FileError::Code::fileReadTooLarge);
    auto bytes = readStableData(project.descriptor.get(), project.snapshot, fileSystem);
    requireSameSnapshot(entrySnapshot(projectFileName, root.descriptor.get(), fileSystem), project.snapshot);

    auto references = decode(bytes);
    if (references.size() > maximumManagedReferences)
        throw ProjectBundleError::invalidSaveDestination();
    auto captured = captureManagedDirectories(root.descriptor.get(), standardized, references, fileSystem);
    validateCapturedManagedAssets(captured, root.descriptor.get(), standardized, fileSystem);

    requireSameSnapshot(snapshot(project.descriptor.get(), fileSystem), project.snapshot);
    requireSameSnapshot(entrySnapshot(projectFileName, root.descriptor.get(), fileSystem), project.snapshot);
    requireRootMatches(root.snapshot, snapshot(root.descriptor.get(), fileSystem));
    requireRootMatches(root.snapshot, pathSnapshotWithoutFollowingSymlink(bundlePath, fileSystem));

    return { standardized, root.snapshot, std::move(captured.directories), std::move(captured.assets) };
}

ProjectBundleSourceProvenance captureProvenance(const Url& bundleURL, const ReferenceSet& references, FileSystem& fileSystem)
{
    return readBundle(bundleURL, [&](const std::string&) { return references; }, fileSystem);
}

}
