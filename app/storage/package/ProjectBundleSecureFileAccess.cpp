#include "app/storage/package/ProjectBundleSecureFileAccess.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/package/ProjectBundleEntryName.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"
#include "platform/json/ParsedJsonDocument.h"
#include "platform/text/UnicodeScalars.h"
#include "platform/uuid/Uuid.h"
#include "platform/fs/OpenFlags.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::ProjectBundleSecureFileAccess {

namespace {

constexpr int regularOpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
constexpr int maximumNameAttempts = 10'000;
constexpr const char* quarantinePrefix = ".kestrovane-partial-";

void requireSameIdentity(const std::optional<Snapshot>& entry, const Snapshot& opened)
{
    if (!entry || !entry->sameIdentity(opened))
        refuseSaveDestination();
}

// Names for a new entry: one component, and nothing the system would read as a shorter name.
void requireCreatableName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        refuseSaveDestination();
}

bool isAppOwned(const Snapshot& snapshot, bool hasExtendedACL, std::uint64_t maximumLinks = 1)
{
    return snapshot.isRegularFile() && snapshot.owner == ::getuid() && snapshot.linkCount >= 1 && snapshot.linkCount <= maximumLinks
        && (snapshot.permissions() & 0022) == 0 && !hasExtendedACL;
}

// One top-level file of an old package copied byte for byte into the new one under the same name,
// within what is left of the budget for carried files.
void copyPreservedItem(const std::string& name, int sourceRoot, int destinationRoot, std::int64_t& total, FileSystem& fileSystem)
{
    auto source = openRegularEntry(name, sourceRoot, ProjectBundleRegularFileValidation::anyRegularFile, fileSystem);
    const auto& opened = source.snapshot;
    if (opened.size < 0 || total < 0 || maximumPreservedBytes - total < opened.size)
        refuseSaveDestination();
    auto copy = createExclusiveRegularEntry(name, destinationRoot, fileSystem);
    total += opened.size;
    auto cleanupIdentity = DurableTemporaryIdentity::of(snapshot(copy.get(), fileSystem));
    try {
        copyBytes(source.descriptor.get(), copy.get(), fileSystem);
        fileSystem.sync(copy.get());
        auto sourceAfter = snapshot(source.descriptor.get(), fileSystem);
        if (!sourceAfter.isRegularFile() || !sourceAfter.sameOwnerLinksPermissionsSizeAndTimes(opened))
            refuseSaveDestination();
        requireSameIdentity(entrySnapshot(name, sourceRoot, fileSystem), sourceAfter);
        auto copied = snapshot(copy.get(), fileSystem);
        if (!isAppOwned(copied, descriptorHasExtendedACL(copy.get(), fileSystem)) || copied.size != sourceAfter.size)
            refuseSaveDestination();
        requireSameIdentity(entrySnapshot(name, destinationRoot, fileSystem), copied);
    } catch (...) {
        copy.reset();
        unlinkEntryIfIdentityMatches(name, destinationRoot, cleanupIdentity, fileSystem);
        throw;
    }
}

}

namespace {

std::string signature(const Snapshot& snapshot, bool withLinksAndChangeTime)
{
    std::string text;
    auto append = [&](auto value) {
        if (!text.empty())
            text += ':';
        text += std::to_string(value);
    };
    append(snapshot.device);
    append(snapshot.inode);
    append(snapshot.fileType());
    append(snapshot.owner);
    if (withLinksAndChangeTime)
        append(snapshot.linkCount);
    append(snapshot.permissions() & 0777);
    append(snapshot.size);
    append(snapshot.modification.seconds);
    append(snapshot.modification.nanoseconds);
    if (withLinksAndChangeTime) {
        append(snapshot.change.seconds);
        append(snapshot.change.nanoseconds);
    }
    return text;
}

}

std::string manifestSignature(const Snapshot& snapshot)
{
    return signature(snapshot, true);
}

std::string assetManifestSignature(const Snapshot& snapshot)
{
    return signature(snapshot, false);
}

Snapshot snapshot(int descriptor, FileSystem& fileSystem)
{
    return Snapshot::from(fileSystem.status(descriptor));
}

std::optional<Snapshot> entrySnapshot(const std::string& name, int directory, FileSystem& fileSystem)
{
    ProjectBundleEntryName::requireNoNulByte(name);
    auto status = fileSystem.statusAtIfPresent(directory, name);
    if (!status)
        return std::nullopt;
    return Snapshot::from(*status);
}

FileDescriptor openVerifiedDirectory(const std::filesystem::path& path, FileSystem& fileSystem)
{
    ProjectBundleEntryName::requireNoNulByte(path.native());
    auto descriptor = fileSystem.openAt(AT_FDCWD, path.native(), folderOpenFlags);
    auto opened = snapshot(descriptor.get(), fileSystem);
    if (!opened.isDirectory())
        refuseSaveDestination();
    auto identity = DurableTemporaryIdentity::capture(path, fileSystem);
    if (!identity || *identity != DurableTemporaryIdentity::of(opened))
        refuseSaveDestination();
    return descriptor;
}

bool descriptorHasExtendedACL(int descriptor, FileSystem& fileSystem)
{
    return fileSystem.hasExtendedAcl(descriptor);
}

void requireRegularFile(const Snapshot& snapshot, int descriptor, ProjectBundleRegularFileValidation validation,
    FileSystem& fileSystem)
{
    if (validation == ProjectBundleRegularFileValidation::anyRegularFile) {
        if (!snapshot.isRegularFile())
            refuseSaveDestination();
        return;
    }
    bool hasACL = descriptorHasExtendedACL(descriptor, fileSystem);
    auto maximumLinks = validation == ProjectBundleRegularFileValidation::appOwnedAsset ? 2 : 1;
    if (!isAppOwned(snapshot, hasACL, maximumLinks))
        refuseSaveDestination();
}

OpenedFile openRegularEntry(const std::string& name, int directory, ProjectBundleRegularFileValidation validation,
    FileSystem& fileSystem)
{
    ProjectBundleEntryName::requireNoNulByte(name);
    auto descriptor = fileSystem.openAt(directory, name, regularOpenFlags);
    auto opened = snapshot(descriptor.get(), fileSystem);
    requireRegularFile(opened, descriptor.get(), validation, fileSystem);
    requireSameIdentity(entrySnapshot(name, directory, fileSystem), opened);
    return { std::move(descriptor), opened };
}

FileDescriptor openDirectoryEntry(const std::string& name, int directory, FileSystem& fileSystem)
{
    ProjectBundleEntryName::requireNoNulByte(name);
    auto descriptor = fileSystem.openAt(directory, name, folderOpenFlags);
    auto opened = snapshot(descriptor.get(), fileSystem);
    if (!opened.isDirectory())
        refuseSaveDestination();
    requireSameIdentity(entrySnapshot(name, directory, fileSystem), opened);
    return descriptor;
}

std::vector<std::string> directoryEntryNames(int directory, FileSystem& fileSystem)
{
    // A descriptor of its own, so that the caller's descriptor and its offset stay as they were.
    auto own = fileSystem.openAt(directory, ".", folderOpenFlags);
    auto entries = fileSystem.listDirectory(own.get(), maximumDirectoryEntries);
    if (entries.size() > maximumDirectoryEntries)
        refuseSaveDestination();
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& entry : entries)
        names.push_back(UnicodeScalars::repaired(entry.name));
    return names;
}

std::string readStableData(int descriptor, const Snapshot& expected, FileSystem& fileSystem)
{
    if (expected.size < 0)
        throw FileError(FileError::Code::fileReadTooLarge);
    // The spare room lets the JSON parser read the text where it lies.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(expected.size) + jsonParsingPadding);
    bytes.resize(static_cast<std::size_t>(expected.size));
    // A read that ends early means the file shrank; a read returning 0 sets no errno, so the shortfall
    // is reported as EIO here rather than from whatever an earlier call left in errno.
    if (fileSystem.read(descriptor, bytes) != bytes.size())
        throw PosixError(EIO, "read", {});
    char probe = 0;
    std::size_t beyond = 0;
    try {
        beyond = fileSystem.read(descriptor, std::span<char>(&probe, 1));
    } catch (const PosixError&) {
        refuseSaveDestination();
    }
    if (beyond != 0)
        refuseSaveDestination();
    if (!snapshot(descriptor, fileSystem).sameOwnerLinksPermissionsSizeAndTimes(expected))
        refuseSaveDestination();
    return bytes;
}

FileDescriptor createExclusiveRegularEntry(const std::string& name, int directory, FileSystem& fileSystem)
{
    requireCreatableName(name);
    auto descriptor = fileSystem.openAt(directory, name, exclusiveCreateFlags, 0600);
    auto created = snapshot(descriptor.get(), fileSystem);
    try {
        // The umask may have taken bits from the requested mode; the result must not depend on it.
        fileSystem.changeMode(descriptor.get(), 0600);
        created = snapshot(descriptor.get(), fileSystem);
        bool hasACL = descriptorHasExtendedACL(descriptor.get(), fileSystem);
        if (!isAppOwned(created, hasACL))
            refuseSaveDestination();
    } catch (...) {
        descriptor.reset();
        unlinkEntryIfIdentityMatches(name, directory, DurableTemporaryIdentity::of(created), fileSystem);
        throw;
    }
    return descriptor;
}

CreatedFile createUniqueRegularEntry(const std::string& preferredName, int directory, FileSystem& fileSystem)
{
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        auto candidate = ProjectBundleEntryName::numberedCandidate(preferredName, attempt);
        try {
            return { createExclusiveRegularEntry(candidate, directory, fileSystem), candidate };
        } catch (const PosixError& error) {
            if (error.errorNumber() != EEXIST)
                throw;
        }
    }
    throw FileError(FileError::Code::fileWriteFileExists);
}

void copyBytes(int from, int to, FileSystem& fileSystem)
{
    fileSystem.copyBytes(from, to, copyBufferSize, std::nullopt);
}

void unlinkEntryIfIdentityMatches(const std::string& name, int directory, const DurableTemporaryIdentity& expected,
    FileSystem& fileSystem) noexcept
{
    try {
        if (name.find('\0') != std::string::npos)
            return;
        std::string quarantine = quarantinePrefix + Uuid::random().string();
        fileSystem.renameNoReplace(directory, name, directory, quarantine);
        std::optional<FileStatus> moved;
        try {
            moved = fileSystem.statusAtIfPresent(directory, quarantine);
        } catch (...) {
        }
        if (!moved || DurableTemporaryIdentity::of(*moved) != expected) {
            // Not ours: give the name back; if it was taken meanwhile the object stays aside.
            fileSystem.renameNoReplace(directory, quarantine, directory, name);
            return;
        }
        // Not flushed: every entry removed here was made in a temporary package during its build, which
        // recovery removes whole until the package's own flush, and that flush covers this folder.
        fileSystem.unlinkAt(directory, quarantine);
    } catch (...) {
    }
}

void removeCreatedEntry(const std::string& name, int directory, int createdDescriptor, FileSystem& fileSystem) noexcept
{
    try {
        auto identity = DurableTemporaryIdentity::of(fileSystem.status(createdDescriptor));
        unlinkEntryIfIdentityMatches(name, directory, identity, fileSystem);
    } catch (...) {
    }
}

Url copyStableRegularFile(const Url& from, const Url& to, FileSystem& fileSystem)
{
    auto source = ProjectBundleEntryName::folderAndName(from);
    auto sourceFolder = openVerifiedDirectory(source.folder, fileSystem);
    auto opened = openRegularEntry(source.name, sourceFolder.get(), ProjectBundleRegularFileValidation::anyRegularFile, fileSystem);
    requireSameIdentity(entrySnapshot(source.name, sourceFolder.get(), fileSystem), opened.snapshot);

    auto destination = ProjectBundleEntryName::folderAndName(to);
    auto destinationFolder = openVerifiedDirectory(destination.folder, fileSystem);
    auto created = createUniqueRegularEntry(destination.name, destinationFolder.get(), fileSystem);
    auto copyIdentity = DurableTemporaryIdentity::of(snapshot(created.descriptor.get(), fileSystem));
    try {
        copyBytes(opened.descriptor.get(), created.descriptor.get(), fileSystem);
        fileSystem.sync(created.descriptor.get());
        auto sourceAfter = snapshot(opened.descriptor.get(), fileSystem);
        if (!sourceAfter.isRegularFile() || !sourceAfter.sameOwnerLinksPermissionsSizeAndTimes(opened.snapshot))
            refuseSaveDestination();
        requireSameIdentity(entrySnapshot(source.name, sourceFolder.get(), fileSystem), sourceAfter);
        auto copy = snapshot(created.descriptor.get(), fileSystem);
        bool hasACL = descriptorHasExtendedACL(created.descriptor.get(), fileSystem);
        if (!isAppOwned(copy, hasACL) || copy.size != sourceAfter.size)
            refuseSaveDestination();
        requireSameIdentity(entrySnapshot(created.name, destinationFolder.get(), fileSystem), copy);
        fileSystem.sync(destinationFolder.get());
    } catch (...) {
        created.descriptor.reset();
        unlinkEntryIfIdentityMatches(created.name, destinationFolder.get(), copyIdentity, fileSystem);
        throw;
    }
    return Url::fileUrl((destination.folder / created.name).native());
}


void copyPreservedTopLevelItems(const Url& from, const Url& to, const ProjectBundleIO::FileIdentity& expectedBundleIdentity,
    const std::set<std::string>& managedNames, FileSystem& fileSystem)
{
    std::filesystem::path sourcePath = from.path();
    std::filesystem::path destinationPath = to.path();
    auto sourceRoot = openVerifiedDirectory(sourcePath, fileSystem);
    auto sourceBefore = snapshot(sourceRoot.get(), fileSystem);
    // The package must be the one recorded before anything is opened at the destination.
    if (!sourceBefore.isDirectory() || ProjectBundleIO::FileIdentity::of(sourceBefore) != expectedBundleIdentity)
        refuseSaveDestination();
    auto destinationRoot = openVerifiedDirectory(destinationPath, fileSystem);
    auto destinationBefore = snapshot(destinationRoot.get(), fileSystem);

    auto names = directoryEntryNames(sourceRoot.get(), fileSystem);
    std::sort(names.begin(), names.end());
    std::int64_t total = 0;
    for (const auto& name : names) {
        if (managedNames.contains(name))
            continue;
        auto entry = entrySnapshot(name, sourceRoot.get(), fileSystem);
        if (!entry || !entry->isRegularFile())
            throw ProjectBundleError::unsupportedTopLevelEntry(name);
        copyPreservedItem(name, sourceRoot.get(), destinationRoot.get(), total, fileSystem);
    }

    if (!snapshot(sourceRoot.get(), fileSystem).sameOwnerLinksPermissionsSizeAndTimes(sourceBefore))
        refuseSaveDestination();
    auto sourceIdentity = DurableTemporaryIdentity::capture(sourcePath, fileSystem);
    if (!sourceIdentity || *sourceIdentity != DurableTemporaryIdentity::of(sourceBefore))
        refuseSaveDestination();
    auto destinationIdentity = DurableTemporaryIdentity::capture(destinationPath, fileSystem);
    if (!destinationIdentity || *destinationIdentity != DurableTemporaryIdentity::of(destinationBefore))
        refuseSaveDestination();
    // The root's entries reach the disk with the package's own flush before its install; until that
    // flush recovery removes the temporary package whole, whatever it holds.
}

}
