#include "app/storage/package/ProjectBundleAssetReadLease.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleAssetClone.h"
#include "app/storage/package/ProjectBundleAssetLink.h"
#include "app/storage/package/ProjectBundleAssetContentVersion.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleEntryName.h"
#include "app/storage/package/ProjectBundleSecureFileAccess.h"
#include "platform/fs/PosixError.h"

#include <unistd.h>

namespace kestrovane {

ProjectBundleAssetReadLease::ProjectBundleAssetReadLease(Url sourceURL, ProjectBundleDescriptorSnapshot snapshot, FileDescriptor descriptor)
    : m_sourceURL(std::move(sourceURL))
    , m_snapshot(snapshot)
    , m_namesMadeBefore(ProjectBundleAssetLink::namesMadeFor(snapshot))
    , m_descriptor(std::move(descriptor))
{
}

bool ProjectBundleAssetReadLease::holdsLeasedVersion(const ProjectBundleDescriptorSnapshot& current) const
{
    return m_snapshot.sameHeldVersion(current, ProjectBundleAssetLink::namesMadeFor(m_snapshot) - m_namesMadeBefore);
}

void ProjectBundleAssetReadLease::release()
{
    std::lock_guard lock(m_mutex);
    m_descriptor.reset();
}

bool ProjectBundleAssetReadLease::isReleased() const
{
    std::lock_guard lock(m_mutex);
    return !m_descriptor.isOpen();
}

Url ProjectBundleAssetReadLease::withDescriptor(const std::function<Url(int)>& body)
{
    std::lock_guard lock(m_mutex);
    if (!m_descriptor.isOpen())
        refuseSaveDestination();
    return body(m_descriptor.get());
}

namespace ProjectBundleDescriptorIO {

namespace {

void requireHeldVersion(const ProjectBundleAssetReadLease& lease, int descriptor, FileSystem& fileSystem)
{
    if (!lease.holdsLeasedVersion(snapshot(descriptor, fileSystem)))
        refuseSaveDestination();
}

Url copyBytesOfLease(int descriptor, const ProjectBundleDescriptorSnapshot& held, const Url& destination, FileSystem& fileSystem)
{
    auto [folder, preferredName] = ProjectBundleEntryName::folderAndName(destination);
    auto parent = openRootDirectory(folder, fileSystem);
    auto created = createUniqueRegularEntry(preferredName, parent.descriptor.get(), fileSystem);
    try {
        copyBytes(descriptor, created.descriptor.get(), fileSystem);
        fileSystem.sync(created.descriptor.get());
        auto copy = snapshot(created.descriptor.get(), fileSystem);
        if (!copy.isRegularFile() || copy.size != held.size)
            refuseSaveDestination();
        if (entrySnapshot(created.name, parent.descriptor.get(), fileSystem) != copy)
            refuseSaveDestination();
        fileSystem.sync(parent.descriptor.get());
    } catch (...) {
        ProjectBundleSecureFileAccess::removeCreatedEntry(created.name, parent.descriptor.get(), created.descriptor.get(), fileSystem);
        throw;
    }
    return Url::fileUrl((folder / created.name).native());
}

}

std::shared_ptr<ProjectBundleAssetReadLease> leaseProvenancedAsset(const Url& url, const ProjectBundleSourceProvenance& provenance,
    FileSystem& fileSystem)
{
    auto asset = provenance.asset(url);
    if (!asset)
        refuseSaveDestination();
    std::filesystem::path bundlePath = provenance.bundleURL.path();
    auto bundle = openRootDirectory(bundlePath, fileSystem);
    if (!provenance.rootSnapshot.sameExceptSystemBookkeeping(bundle.snapshot))
        refuseSaveDestination();
    auto directory = openDirectoryEntry(asset->directoryName, bundle.descriptor.get(), fileSystem);
    auto recordedDirectory = provenance.directorySnapshots.find(asset->directoryName);
    if (recordedDirectory == provenance.directorySnapshots.end() || recordedDirectory->second != directory.snapshot)
        refuseSaveDestination();
    auto file = openRegularEntry(asset->fileName, directory.descriptor.get(), fileSystem);
    // A name of the asset removed elsewhere (the package a save linked it from, gone since) leaves
    // the recorded version as it was.
    if (!asset->snapshot.sameHeldVersion(file.snapshot)
        && !ProjectBundleAssetContentVersion::permitsMetadataRefresh(*asset, file.descriptor.get(), file.snapshot, fileSystem))
        refuseSaveDestination();
    if (entrySnapshot(asset->fileName, directory.descriptor.get(), fileSystem) != file.snapshot)
        refuseSaveDestination();
    if (snapshot(directory.descriptor.get(), fileSystem) != recordedDirectory->second)
        refuseSaveDestination();
    if (!provenance.rootSnapshot.sameExceptSystemBookkeeping(snapshot(bundle.descriptor.get(), fileSystem))
        || !provenance.rootSnapshot.sameExceptSystemBookkeeping(pathSnapshotWithoutFollowingSymlink(bundlePath, fileSystem)))
        refuseSaveDestination();
    return std::make_shared<ProjectBundleAssetReadLease>(url.standardizedFileUrl(), file.snapshot, std::move(file.descriptor));
}

Url copyLeasedAsset(ProjectBundleAssetReadLease& lease, const Url& destination, bool permitsCloning, FileSystem& fileSystem)
{
    return lease.withDescriptor([&](int descriptor) {
        requireHeldVersion(lease, descriptor, fileSystem);
        if (::lseek(descriptor, 0, SEEK_SET) != 0) {
            int error = errno;
            throw PosixError(error, "rewind");
        }
        std::optional<Url> copy;
        if (permitsCloning) {
            copy = ProjectBundleAssetClone::copyIfSupported(descriptor, lease.snapshot(), destination, fileSystem);
            if (!copy)
                copy = ProjectBundleAssetLink::linkIfSupported(descriptor, lease.snapshot(), destination, fileSystem);
        }
        if (!copy)
            copy = copyBytesOfLease(descriptor, lease.snapshot(), destination, fileSystem);
        requireHeldVersion(lease, descriptor, fileSystem);
        return *copy;
    });
}

}

}
