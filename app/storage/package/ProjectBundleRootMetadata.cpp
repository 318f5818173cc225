#include "app/storage/package/ProjectBundleRootMetadata.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableFileMetadataCapture.h"
#include "app/storage/durable/ProjectBundleRootBookkeeping.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleRootOwnershipPolicy.h"
#include "platform/crypto/Sha256.h"
#include "platform/fs/PosixError.h"

#include <unistd.h>

namespace kestrovane {

namespace {

using Metadata = ProjectBundleRootMetadata;

[[noreturn]] void overBudget(const char* step)
{
    throw PosixError(EFBIG, step);
}

// The descriptor and then the path still show the snapshot, but for the system's own bookkeeping.
void requireRootMatches(int descriptor, const std::filesystem::path& path, const ProjectBundleDescriptorSnapshot& expected,
    FileSystem& fileSystem)
{
    if (!expected.sameExceptSystemBookkeeping(ProjectBundleDescriptorIO::snapshot(descriptor, fileSystem)))
        refuseSaveDestination();
    if (!expected.sameExceptSystemBookkeeping(ProjectBundleDescriptorIO::pathSnapshotWithoutFollowingSymlink(path, fileSystem)))
        refuseSaveDestination();
}

std::vector<std::string> carriedNames(int descriptor, FileSystem& fileSystem)
{
    auto names = DurableFileMetadataCapture::attributeNames(descriptor, fileSystem);
    std::erase_if(names, [](const std::string& name) { return ProjectBundleRootBookkeeping::isSystemManagedAttributeName(name); });
    return names;
}

// Each value is measured before it is read and refused when it would pass the budget.
std::vector<Metadata::ExtendedAttribute> captureAttributes(int descriptor, std::uint64_t& used, FileSystem& fileSystem)
{
    auto names = carriedNames(descriptor, fileSystem);
    for (const auto& name : names)
        used += name.size() + 1;
    if (used > Metadata::carriedBytesBudget)
        overBudget("measure root attributes");
    std::vector<Metadata::ExtendedAttribute> attributes;
    attributes.reserve(names.size());
    for (const auto& name : names) {
        auto size = fileSystem.extendedAttributeSize(descriptor, name);
        if (size > Metadata::carriedBytesBudget - used)
            overBudget("measure root attribute");
        std::string value(size, '\0');
        if (size > 0 && fileSystem.readExtendedAttribute(descriptor, name, value) != size)
            throw PosixError(EIO, "read a root attribute that changed", name);
        used += size;
        attributes.push_back({ name, std::move(value) });
    }
    return attributes;
}

// The access ACL only when it says more than the mode bits: a minimal one is the mode itself.
std::optional<std::string> captureAccessACL(int descriptor, std::uint64_t& used, FileSystem& fileSystem)
{
    constexpr std::uint64_t minimalEntryCount = 3;
    auto list = fileSystem.accessList(descriptor, static_cast<std::size_t>(Metadata::carriedBytesBudget - used));
    if (!list || list->entryCount <= minimalEntryCount)
        return std::nullopt;
    used += list->externalForm.size();
    return std::move(list->externalForm);
}

std::optional<std::string> captureDefaultACL(int descriptor, std::uint64_t& used, FileSystem& fileSystem)
{
    auto value = fileSystem.defaultAccessList(descriptor, static_cast<std::size_t>(Metadata::carriedBytesBudget - used));
    if (value)
        used += value->size();
    return value;
}

}

Metadata Metadata::capture(const Url& url, const ProjectBundleIO::FileIdentity& expectedIdentity, FileSystem& fileSystem)
{
    std::filesystem::path path = url.path();
    auto root = ProjectBundleDescriptorIO::openRootDirectory(path, fileSystem);
    const auto& opened = root.snapshot;
    // Such a root could be neither replaced nor moved aside by the commit.
    bool locked = (opened.flags & (FileFlags::immutable | FileFlags::appendOnly)) != 0;
    if (ProjectBundleIO::FileIdentity::of(opened) != expectedIdentity || locked)
        refuseSaveDestination();
    std::uint64_t used = 0;
    auto attributes = captureAttributes(root.descriptor.get(), used, fileSystem);
    auto accessACL = captureAccessACL(root.descriptor.get(), used, fileSystem);
    auto defaultACL = captureDefaultACL(root.descriptor.get(), used, fileSystem);
    auto version = ProjectBundleRootBookkeeping::metadataVersion(root.descriptor.get(), false, fileSystem);
    requireRootMatches(root.descriptor.get(), path, opened, fileSystem);
    return { url.standardizedFileUrl(), opened, std::move(version), std::move(attributes), std::move(accessACL), std::move(defaultACL) };
}

void Metadata::requireSourceUnchanged(FileSystem& fileSystem) const
{
    std::filesystem::path path = sourceURL.path();
    auto root = ProjectBundleDescriptorIO::openRootDirectory(path, fileSystem);
    if (!sourceSnapshot.sameExceptSystemBookkeeping(root.snapshot))
        refuseSaveDestination();
    if (ProjectBundleRootBookkeeping::metadataVersion(root.descriptor.get(), false, fileSystem) != metadataVersion)
        refuseSaveDestination();
    // The metadata version covers the access ACL; the default ACL is compared on its own.
    if (fileSystem.defaultAccessList(root.descriptor.get(), carriedBytesBudget) != serializedDefaultACL)
        refuseSaveDestination();
    requireRootMatches(root.descriptor.get(), path, sourceSnapshot, fileSystem);
}

void Metadata::apply(const Url& url, const ProjectBundleIO::FileIdentity& expectedDestinationIdentity, FileSystem& fileSystem) const
{
    requireSourceUnchanged(fileSystem);
    std::filesystem::path path = url.path();
    auto root = ProjectBundleDescriptorIO::openRootDirectory(path, fileSystem);
    int fd = root.descriptor.get();
    const auto& created = root.snapshot;
    if (ProjectBundleIO::FileIdentity::of(created) != expectedDestinationIdentity || created.owner != ::geteuid())
        refuseSaveDestination();

    auto group = ProjectBundleRootOwnershipPolicy::installedGroup(sourceSnapshot.group, created.group);
    if (group != created.group)
        fileSystem.changeGroup(fd, group);
    fileSystem.changeMode(fd, sourceSnapshot.permissions());
    for (const auto& name : carriedNames(fd, fileSystem))
        fileSystem.removeExtendedAttribute(fd, name);
    for (const auto& attribute : attributes)
        fileSystem.setExtendedAttribute(fd, attribute.name, attribute.value);
    // Without an access ACL of its own, whatever the new root inherited is cleared.
    if (serializedACL)
        fileSystem.setAccessList(fd, *serializedACL);
    else
        fileSystem.removeAccessAcl(fd);
    fileSystem.setDefaultAccessList(fd, serializedDefaultACL);
    bool sourceNoDump = (sourceSnapshot.flags & FileFlags::noDump) != 0;
    bool noDumpCarried = fileSystem.setNoDump(fd, sourceNoDump);
    // Not flushed here: the root is the temporary package's, whose own flush (after its last file)
    // writes this inode before anything relies on it; until then recovery removes the package whole.

    auto now = ProjectBundleDescriptorIO::snapshot(fd, fileSystem);
    bool noDumpMatches = !noDumpCarried || ((now.flags & FileFlags::noDump) != 0) == sourceNoDump;
    if (!now.sameIdentity(created) || now.owner != created.owner || now.group != group
        || now.permissions() != sourceSnapshot.permissions() || !noDumpMatches)
        refuseSaveDestination();
    if (ProjectBundleRootBookkeeping::metadataVersion(fd, false, fileSystem) != metadataVersion)
        refuseSaveDestination();
    if (fileSystem.defaultAccessList(fd, carriedBytesBudget) != serializedDefaultACL)
        refuseSaveDestination();
    if (!now.sameExceptSystemBookkeeping(ProjectBundleDescriptorIO::pathSnapshotWithoutFollowingSymlink(path, fileSystem)))
        refuseSaveDestination();
    requireSourceUnchanged(fileSystem);
}

StoredBytes Metadata::stableFingerprint(const Url& url, bool excludingNewPackageAccessGrant, FileSystem& fileSystem)
{
    std::filesystem::path path = url.path();
    auto root = ProjectBundleDescriptorIO::openRootDirectory(path, fileSystem);
    auto version = ProjectBundleRootBookkeeping::metadataVersion(root.descriptor.get(), excludingNewPackageAccessGrant, fileSystem);
    requireRootMatches(root.descriptor.get(), path, root.snapshot, fileSystem);

    const auto& s = root.snapshot;
    constexpr std::uint32_t withoutBookkeeping = ~(FileFlags::tracked | FileFlags::hidden);
    Sha256 digest;
    digest.update(stableFingerprintTag);
    for (std::uint64_t value : { s.device, s.inode, s.generation, std::uint64_t { s.fileType() }, std::uint64_t { s.owner },
             std::uint64_t { s.group }, s.linkCount, std::uint64_t { s.permissions() }, static_cast<std::uint64_t>(s.size),
             static_cast<std::uint64_t>(s.modification.seconds), static_cast<std::uint64_t>(s.modification.nanoseconds),
             static_cast<std::uint64_t>(s.birth.seconds), static_cast<std::uint64_t>(s.birth.nanoseconds),
             std::uint64_t { s.flags & withoutBookkeeping } })
        updateUInt64BigEndian(digest, value);
    digest.update(version.canonicalRecord());
    auto result = digest.finish();
    return StoredBytes(result.begin(), result.end());
}

}
