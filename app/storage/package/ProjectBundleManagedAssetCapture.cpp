#include "app/storage/package/ProjectBundleAssetContentVersion.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleIO.h"

#include "app/model/project/ProjectBundleError.h"
#include "platform/fs/PosixError.h"
#include "platform/text/TextOrder.h"

#include <algorithm>
#include <vector>

namespace kestrovane::ProjectBundleDescriptorIO {

namespace {

constexpr const char* managedDirectoryNames[] = { mediaDirectoryName, backgroundsDirectoryName };

[[noreturn]] void failMissing(const Url& bundleURL, const std::string& directoryName, const std::string& fileName)
{
    auto url = bundleURL.appendingPathComponent(directoryName).appendingPathComponent(fileName);
    if (ProjectBundleIO::isICloudOffloaded(url))
        throw ProjectBundleError::iCloudOffloaded(fileName);
    throw ProjectBundleError::missingMedia(fileName);
}

OpenedEntry openAsset(const std::string& fileName, int directory, const Url& bundleURL, const std::string& directoryName,
    FileSystem& fileSystem)
{
    try {
        return openRegularEntry(fileName, directory, fileSystem);
    } catch (const PosixError& error) {
        if (error.errorNumber() == ENOENT)
            failMissing(bundleURL, directoryName, fileName);
        throw;
    }
}

// The directory's descriptor and its name must both still be the directory recorded.
void requireDirectoryUnchanged(const OpenedEntry& directory, const std::string& name, int bundle,
    const ProjectBundleDescriptorSnapshot& recorded, FileSystem& fileSystem)
{
    requireSameSnapshot(snapshot(directory.descriptor.get(), fileSystem), recorded);
    requireSameSnapshot(entrySnapshot(name, bundle, fileSystem), recorded);
}

std::vector<std::string> sortedNames(const ReferenceSet& references, const std::string& directoryName)
{
    std::vector<std::string> names;
    for (const auto& reference : references) {
        if (reference.directoryName == directoryName)
            names.push_back(reference.fileName);
    }
    sortInTextOrder(names);
    return names;
}

void captureDirectory(CapturedPackage& captured, int bundle, const Url& bundleURL, const std::string& directoryName,
    const std::vector<std::string>& names, FileSystem& fileSystem)
{
    auto directory = openDirectoryEntry(directoryName, bundle, fileSystem);
    for (const auto& fileName : names) {
        auto asset = openAsset(fileName, directory.descriptor.get(), bundleURL, directoryName, fileSystem);
        auto version = ProjectBundleAssetContentVersion::capture(asset.descriptor.get(), asset.snapshot, fileSystem);
        captured.assets[ProjectBundleSourceProvenance::canonicalAssetPath(bundleURL, directoryName, fileName)]
            = { directoryName, fileName, asset.snapshot, version };
    }
    requireDirectoryUnchanged(directory, directoryName, bundle, directory.snapshot, fileSystem);
    captured.directories[directoryName] = directory.snapshot;
}

}

CapturedPackage captureManagedDirectories(int bundle, const Url& bundleURL, const ReferenceSet& references, FileSystem& fileSystem)
{
    CapturedPackage captured;
    for (std::string directoryName : managedDirectoryNames) {
        auto names = sortedNames(references, directoryName);
        try {
            captureDirectory(captured, bundle, bundleURL, directoryName, names, fileSystem);
        } catch (const PosixError& error) {
            if (error.errorNumber() != ENOENT)
                throw;
            if (!names.empty())
                failMissing(bundleURL, directoryName, names.front());
        }
    }
    return captured;
}

void validateCapturedManagedAssets(const CapturedPackage& captured, int bundle, const Url& bundleURL, FileSystem& fileSystem)
{
    for (const auto& [directoryName, recorded] : captured.directories) {
        std::vector<const ProjectBundleSourceProvenance::Asset*> assets;
        for (const auto& [path, asset] : captured.assets) {
            if (asset.directoryName == directoryName)
                assets.push_back(&asset);
        }
        try {
            auto directory = openDirectoryEntry(directoryName, bundle, fileSystem);
            requireSameSnapshot(directory.snapshot, recorded);
            for (const auto* asset : assets) {
                auto opened = openAsset(asset->fileName, directory.descriptor.get(), bundleURL, directoryName, fileSystem);
                requireSameSnapshot(opened.snapshot, asset->snapshot);
                requireSameSnapshot(snapshot(opened.descriptor.get(), fileSystem), asset->snapshot);
            }
            requireDirectoryUnchanged(directory, directoryName, bundle, recorded, fileSystem);
        } catch (const PosixError& error) {
            if (error.errorNumber() != ENOENT)
                throw;
            if (assets.empty())
                throw ProjectBundleError::invalidSaveDestination();
            failMissing(bundleURL, directoryName, assets.front()->fileName);
        }
    }
}

}
