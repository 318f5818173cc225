#include "app/storage/package/ProjectBundleAssetClone.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleEntryName.h"
#include "app/storage/package/ProjectBundleSecureFileAccess.h"
#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/OpenFlags.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrovane::ProjectBundleAssetClone {

namespace {

namespace IO = ProjectBundleDescriptorIO;
using Snapshot = ProjectBundleDescriptorSnapshot;

constexpr int maximumNameAttempts = 10'000;
constexpr std::size_t maximumAttributeListBytes = 1'048'576;

bool isUnsupportedCloneError(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == EXDEV || error == ENOTTY;
}

bool isRefusedNormalization(int error)
{
    return error == EPERM || error == EACCES || error == EOPNOTSUPP || error == ENOTSUP;
}

// Private mode, no access list (an inherited one included) and no user attributes.
void normalizeMetadata(int clone, FileSystem& fileSystem)
{
    fileSystem.changeMode(clone, 0600);
    fileSystem.removeAccessAcl(clone);
    if (fileSystem.extendedAttributeListSize(clone) > maximumAttributeListBytes)
        refuseSaveDestination();
    for (const auto& name : fileSystem.extendedAttributeNames(clone)) {
        if (isSystemAttribute(name))
            continue;
        try {
            fileSystem.removeExtendedAttribute(clone, name);
        } catch (const PosixError& error) {
            if (error.errorNumber() != ENODATA)
                throw;
        }
    }
    for (const auto& name : fileSystem.extendedAttributeNames(clone)) {
        if (!isSystemAttribute(name))
            refuseSaveDestination();
    }
}

struct CloneSite {
    int source;
    Snapshot initialSource;
    int parent;
    Url parentURL;
    std::string name;
    FileDescriptor clone;
};

void removeClone(CloneSite& site, FileSystem& fileSystem)
{
    ProjectBundleSecureFileAccess::removeCreatedEntry(site.name, site.parent, site.clone.get(), fileSystem);
    site.clone.reset();
}

std::optional<Url> finishClone(CloneSite& site, FileSystem& fileSystem)
{
    auto created = IO::snapshot(site.clone.get(), fileSystem);
    if (IO::entrySnapshot(site.name, site.parent, fileSystem) != created || created.sameIdentity(site.initialSource))
        refuseSaveDestination();
    auto url = site.parentURL.appendingPathComponent(site.name);
    if (IO::entrySnapshot(site.name, site.parent, fileSystem) != created)
        refuseSaveDestination();
    try {
        normalizeMetadata(site.clone.get(), fileSystem);
    } catch (const PosixError& error) {
        if (!isRefusedNormalization(error.errorNumber()))
            throw;
        if (IO::snapshot(site.source, fileSystem) != site.initialSource)
            refuseSaveDestination();
        if (!IO::entrySnapshot(site.name, site.parent, fileSystem).sameIdentity(created))
            refuseSaveDestination();
        removeClone(site, fileSystem);
        return std::nullopt;
    }
    auto secure = ProjectBundleSecureFileAccess::snapshot(site.clone.get(), fileSystem);
    bool hasACL = ProjectBundleSecureFileAccess::descriptorHasExtendedACL(site.clone.get(), fileSystem);
    if (!secure.isRegularFile() || secure.owner != ::getuid() || secure.linkCount != 1 || (secure.permissions() & 0022) != 0 || hasACL
        || secure.size != site.initialSource.size)
        refuseSaveDestination();
    if (IO::snapshot(site.source, fileSystem) != site.initialSource)
        refuseSaveDestination();
    auto cloneSnapshot = IO::snapshot(site.clone.get(), fileSystem);
    fileSystem.sync(site.clone.get());
    if (IO::entrySnapshot(site.name, site.parent, fileSystem) != cloneSnapshot)
        refuseSaveDestination();
    fileSystem.sync(site.parent);
    if (IO::snapshot(site.source, fileSystem) != site.initialSource || IO::entrySnapshot(site.name, site.parent, fileSystem) != cloneSnapshot)
        refuseSaveDestination();
    site.clone.reset();
    return url;
}

}

bool permitsSharing(const Snapshot& source, const Snapshot& expected, const Snapshot& folder, int sourceDescriptor, int folderDescriptor,
    FileSystem& fileSystem)
{
    return source.device == folder.device && source == expected && source.owner == ::getuid() && source.permissions() == 0600
        && source.flags == 0 && source.linkCount == 1 && !fileSystem.hasExtendedAcl(sourceDescriptor)
        && !fileSystem.hasExtendedAcl(folderDescriptor);
}

bool isSystemAttribute(const std::string& name)
{
    return name.starts_with("security.") || name.starts_with("system.");
}

std::optional<Url> copyIfSupported(int source, const ProjectBundleDescriptorSnapshot& expected, const Url& destination,
    FileSystem& fileSystem)
{
    auto [folder, preferred] = ProjectBundleEntryName::folderAndName(destination);
    auto parentURL = Url::fileUrl(folder.native());
    auto parent = IO::openRootDirectory(folder, fileSystem);
    auto initialSource = IO::snapshot(source, fileSystem);
    if (!permitsSharing(initialSource, expected, parent.snapshot, source, parent.descriptor.get(), fileSystem))
        return std::nullopt;
    fileSystem.sync(source);
    if (IO::snapshot(source, fileSystem) != initialSource)
        refuseSaveDestination();

    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        auto name = ProjectBundleEntryName::numberedCandidate(preferred, attempt);
        IO::requireSafeEntryName(name);
        CloneSite site { source, initialSource, parent.descriptor.get(), parentURL, name, {} };
        try {
            site.clone = fileSystem.openAt(site.parent, name, exclusiveCreateFlags, 0600);
        } catch (const PosixError& error) {
            if (error.errorNumber() == EEXIST)
                continue;
            throw;
        }
        try {
            fileSystem.cloneFile(site.clone.get(), source);
        } catch (const PosixError& error) {
            removeClone(site, fileSystem);
            if (isUnsupportedCloneError(error.errorNumber()))
                return std::nullopt;
            throw;
        }
        try {
            return finishClone(site, fileSystem);
        } catch (...) {
            if (site.clone)
                removeClone(site, fileSystem);
            throw;
        }
    }
    throw FileError(FileError::Code::fileWriteFileExists);
}

}
