#include "app/storage/ProjectBundleRootMetadata.h"

#include "app/model/ProjectBundleError.h"
#include "app/storage/ProjectBundleDescriptorIO.h"
#include "app/storage/ProjectBundleRootBookkeeping.h"
#include "platform/crypto/Sha256.h"

namespace kestrovane {

namespace {

[[noreturn]] void refuse()
{
    throw ProjectBundleError::invalidSaveDestination();
}

// The descriptor and then the path still show the snapshot, but for the system's own bookkeeping.
void requireRootMatches(int descriptor, const std::filesystem::path& path, const ProjectBundleDescriptorSnapshot& expected,
    FileSystem& fileSystem)
{
    if (!expected.matchesRootAllowingSystemBookkeeping(ProjectBundleDescriptorIO::snapshot(descriptor, fileSystem)))
        refuse();
    if (!expected.matchesRootAllowingSystemBookkeeping(ProjectBundleDescriptorIO::pathSnapshotWithoutFollowingSymlink(path, fileSystem)))
        refuse();
}

}

StoredBytes ProjectBundleRootMetadata::stableFingerprint(const Url& url, bool excludingNewPackageAccessGrant, FileSystem& fileSystem)
{
    std::filesystem::path path = url.path();
    auto root = ProjectBundleDescriptorIO::openRootDirectory(path, fileSystem);
    auto version = ProjectBundleRootBookkeeping::metadataVersion(root.descriptor.get(), excludingNewPackageAccessGrant, fileSystem);
    requireRootMatches(root.descriptor.get(), path, root.snapshot, fileSystem);

    const auto& s = root.snapshot;
    constexpr std::uint32_t withoutBookkeeping = ~(FileFlags::tracked | FileFlags::hidden);
    Sha256 digest;
    digest.update(stableFingerprintTag);
    for (std::uint64_t value : { s.device, s.inode, s.generation, std::uint64_t { s.fileType }, std::uint64_t { s.owner },
             std::uint64_t { s.group }, s.linkCount, std::uint64_t { s.permissions }, static_cast<std::uint64_t>(s.size),
             static_cast<std::uint64_t>(s.modifiedSeconds), static_cast<std::uint64_t>(s.modifiedNanoseconds),
             static_cast<std::uint64_t>(s.birthSeconds), static_cast<std::uint64_t>(s.birthNanoseconds),
             std::uint64_t { s.flags & withoutBookkeeping } })
        updateUInt64BigEndian(digest, value);
    digest.update(version.canonicalRecord());
    auto result = digest.finish();
    return StoredBytes(result.begin(), result.end());
}

}
