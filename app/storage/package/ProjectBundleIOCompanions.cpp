#include "app/storage/package/ProjectBundleIO.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/package/ProjectBundleAssetReadLease.h"
#include "app/storage/package/ProjectBundleEntryName.h"
#include "app/storage/package/ProjectBundleSecureFileAccess.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/PosixError.h"
#include "platform/image/ImageEncoding.h"
#include "platform/fs/OpenFlags.h"

#include <fcntl.h>

namespace kestrovane::ProjectBundleIO {

namespace {

namespace Output = DurableOutputFile;


// The temporary is made here, not by the encoder, so that it is private whatever the umask.
void writePrivateFile(const std::filesystem::path& path, const std::string& bytes, FileSystem& fileSystem)
{
    auto file = fileSystem.openAt(AT_FDCWD, path.native(), exclusiveCreateFlags, 0600);
    fileSystem.changeMode(file.get(), 0600);
    fileSystem.write(file.get(), bytes);
    fileSystem.sync(file.get());
}

}

Url copyManagedInput(const ProjectBundleSourceProvenance* provenance, const Url& sourceURL, const Url& targetURL,
    const AssetReadLeases& leases, bool permitsManagedCloning, FileSystem& fileSystem)
{
    try {
        bool recorded = provenance && provenance->asset(sourceURL).has_value();
        if (auto held = leases.find(sourceURL.standardizedPath()); held != leases.end() && held->second)
            return ProjectBundleDescriptorIO::copyLeasedAsset(*held->second, targetURL, permitsManagedCloning && recorded, fileSystem);
        if (recorded) {
            auto lease = ProjectBundleDescriptorIO::leaseProvenancedAsset(sourceURL, *provenance, fileSystem);
            auto copy = ProjectBundleDescriptorIO::copyLeasedAsset(*lease, targetURL, permitsManagedCloning, fileSystem);
            lease->release();
            return copy;
        }
        return ProjectBundleSecureFileAccess::copyStableRegularFile(sourceURL, targetURL, fileSystem);
    } catch (const PosixError& error) {
        if (error.errorNumber() == ENOENT)
            throw ProjectBundleError::missingMedia(sourceURL.lastPathComponent());
        throw;
    }
}

Url writeCGImageAsPNG(const QImage& image, const Url& destination)
{
    return writeCGImageAsPNG(image, destination, *RecordingStorageNamespace::currentRecoveryUserDefaults(),
        &SharedRecoveryProcessLease::shared());
}

Url writeCGImageAsPNG(const QImage& image, const Url& destination, UserDefaults& recoveryDefaults, SharedRecoveryProcessLease* lease,
    FileSystem& fileSystem)
{
    auto [folder, name] = ProjectBundleEntryName::folderAndName(destination);
    ProjectBundleEntryName::requireSafeSingleName(name);
    auto destinationPath = folder / name;
    auto temporary = Output::temporaryReplacementURL(destinationPath, fileSystem, recoveryDefaults, lease);
    try {
        auto bytes = encodedPng(image);
        if (!bytes)
            throw ProjectBundleError::imageWriteFailed();
        writePrivateFile(temporary, *bytes, fileSystem);
        if (lease)
            lease->requireReadyForNewOperation();
        auto destinationFolder = fileSystem.openAt(AT_FDCWD, folder.native(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        auto temporaryFolder = fileSystem.openAt(AT_FDCWD, temporary.parent_path().native(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fileSystem.moveNoReplace(temporaryFolder.get(), temporary.filename().native(), destinationFolder.get(), name);
        fileSystem.sync(destinationFolder.get());
    } catch (...) {
        Output::removeTemporaryFile(temporary, fileSystem, recoveryDefaults, std::nullopt);
        throw;
    }
    Output::makeUserOutputVisible(destinationPath);
    Output::unregisterPendingTemporaryFile(temporary, recoveryDefaults);
    Output::removeOwnedReplacementDirectoryIfEmpty(temporary, fileSystem);
    return Url::fileUrl(destinationPath.native());
}

std::vector<CarriedManagedAsset> carryForwardUnreferencedManagedAssets(const std::optional<ProjectBundleSourceProvenance>& provenance,
    const std::set<std::string>& excludingSourcePaths, const Url& mediaDirectoryURL, const Url& backgroundsDirectoryURL,
    const AssetReadLeases& leases, bool permitsManagedCloning, FileSystem& fileSystem)
{
    std::vector<CarriedManagedAsset> carried;
    if (!provenance)
        return carried;
    for (const auto& asset : provenance->allAssets()) {
        auto sourceURL = provenance->bundleURL.appendingPathComponent(asset.directoryName).appendingPathComponent(asset.fileName)
                             .standardizedFileUrl();
        if (excludingSourcePaths.contains(sourceURL.path()))
            continue;
        const Url* targetDirectory = nullptr;
        if (asset.directoryName == ProjectBundleDescriptorIO::mediaDirectoryName)
            targetDirectory = &mediaDirectoryURL;
        else if (asset.directoryName == ProjectBundleDescriptorIO::backgroundsDirectoryName)
            targetDirectory = &backgroundsDirectoryURL;
        else
            throw ProjectBundleError::invalidSaveDestination();
        auto targetURL = targetDirectory->appendingPathComponent(asset.fileName);
        auto copy = copyManagedInput(&*provenance, sourceURL, targetURL, leases, permitsManagedCloning, fileSystem);
        carried.push_back({ sourceURL, { asset.directoryName, copy.lastPathComponent() } });
    }
    return carried;
}

}
