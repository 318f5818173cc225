#include "app/setup/registration/AutomationMCPRegistrationSnapshots.h"

#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/AutomationMCPRegistrationMetadata.h"
#include "platform/fs/OpenFlags.h"
#include "platform/fs/PosixError.h"

#include <sys/stat.h>
#include <vector>

namespace kestrovane::AutomationMCPRegistration {

namespace {

[[noreturn]] void fail(Failure::Kind kind)
{
    throw Failure(kind);
}

bool ownerIsAcceptable(std::uint32_t owner, const OwnerOnlyWrite& rule)
{
    return owner == rule.user() || owner == 0;
}

bool isSecureDirectoryStatus(const FileStatus& status, const OwnerOnlyWrite& rule)
{
    return status.isDirectory() && rule.holds(status.mode, status.group) && ownerIsAcceptable(status.owner, rule);
}

// The folder opened as the one pathInfo describes, when it is secure. The file inside is then opened
// relative to this descriptor, so that the folder judged is the folder read from.
std::optional<FileDescriptor> openSecureDirectory(const std::filesystem::path& directory, const FileStatus& pathInfo,
    const ConfigurationFileAccess& access)
{
    if (!isSecureDirectoryStatus(pathInfo, access.ownerOnlyWrite))
        return std::nullopt;
    try {
        auto opened = access.fileSystem.openAt(AT_FDCWD, directory.string(), folderOpenFlags);
        const auto status = access.fileSystem.status(opened.get());
        if (status.device != pathInfo.device || status.inode != pathInfo.inode || !isSecureDirectoryStatus(status, access.ownerOnlyWrite))
            return std::nullopt;
        if (aclSnapshot(opened.get(), access.fileSystem).hasAllowEntry)
            return std::nullopt;
        return opened;
    } catch (const PosixError&) {
        return std::nullopt;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

FileStatus descriptorStatus(int descriptor, FileSystem& fileSystem)
{
    try {
        return fileSystem.status(descriptor);
    } catch (const PosixError&) {
        fail(Failure::Kind::configurationReadFailed);
    }
}

// What makes an in-place edit of the file unsafe whatever its metadata: another type, another name
// for it, another owner, someone else able to write it.
void requireEditableFile(const FileStatus& status, const OwnerOnlyWrite& rule)
{
    if (!status.isRegularFile() || status.linkCount != 1 || !rule.holds(status.mode, status.group) || status.owner != rule.user()
        || status.size < 0)
        fail(Failure::Kind::configurationReadFailed);
}

// Whole chunks into storage sized once from the status; more than the limit is a file that grew.
std::string readContent(int descriptor, std::int64_t expectedSize, FileSystem& fileSystem)
{
    std::string data;
    data.reserve(static_cast<std::size_t>(expectedSize));
    std::vector<char> chunk(configurationReadChunkBytes);
    for (;;) {
        std::size_t count = 0;
        try {
            count = fileSystem.read(descriptor, chunk);
        } catch (const PosixError&) {
            fail(Failure::Kind::configurationReadFailed);
        }
        if (count == 0)
            return data;
        if (data.size() + count > static_cast<std::size_t>(configurationByteLimit))
            fail(Failure::Kind::configurationReadFailed);
        data.append(chunk.data(), count);
    }
}

// The identity of the open file at one of its statuses. Strict reading first refuses what no
// replacement could carry, then the metadata outside the allowed names.
ConfigurationFileIdentity checkedIdentity(int descriptor, const FileStatus& status, const std::string& path, bool strict,
    const std::set<std::string>& allowedNames, FileSystem& fileSystem)
{
    if (strict && hasUnpreservableModeOrFlags(status.mode, status.flags))
        throw Failure::unsupportedConfigurationMetadata(path);
    auto inspection = inspectDescriptor(descriptor, status, fileSystem);
    if (strict && hasMetadataOutside(inspection.acl, inspection.xattrs, allowedNames))
        throw Failure::unsupportedConfigurationMetadata(path);
    return inspection.identity;
}

// The file opened inside its folder once the folder has passed; nothing when either does not exist.
std::optional<FileDescriptor> openInSecureDirectory(const std::filesystem::path& url, const ConfigurationFileAccess& access)
{
    if (!url.is_absolute() || !url.has_filename())
        fail(Failure::Kind::configurationReadFailed);
    const auto parent = url.parent_path();
    std::optional<FileStatus> parentInfo;
    try {
        parentInfo = access.fileSystem.statusAtIfPresent(AT_FDCWD, parent.string());
    } catch (const PosixError&) {
        fail(Failure::Kind::configurationReadFailed);
    }
    if (!parentInfo)
        return std::nullopt;
    const auto directory = openSecureDirectory(parent, *parentInfo, access);
    if (!directory)
        fail(Failure::Kind::configurationReadFailed);
    try {
        return access.fileSystem.openAtIfPresent(directory->get(), url.filename().string(), configurationReadOpenFlags);
    } catch (const PosixError& error) {
        if (error.errorNumber() == ELOOP)
            throw Failure::configurationIsSymbolicLink(url.string());
        if (error.errorNumber() == EACCES || error.errorNumber() == EPERM)
            throw Failure::configurationNotReadable(url.string());
        fail(Failure::Kind::configurationReadFailed);
    }
}

}

ConfigurationSnapshot readSecureSnapshot(const std::filesystem::path& url, bool allowUnsupportedMetadata,
    const std::set<std::string>& allowedStagedXattrNames, const ConfigurationFileAccess& access)
{
    auto& fileSystem = access.fileSystem;
    const auto file = openInSecureDirectory(url, access);
    if (!file)
        return { .url = url };
    const std::string path = url.string();
    const bool strict = !allowUnsupportedMetadata;

    const auto before = descriptorStatus(file->get(), fileSystem);
    requireEditableFile(before, access.ownerOnlyWrite);
    if (before.size > configurationByteLimit)
        throw Failure::configurationTooLarge(path);
    const auto identityBefore = checkedIdentity(file->get(), before, path, strict, allowedStagedXattrNames, fileSystem);
    auto data = readContent(file->get(), before.size, fileSystem);
    const auto after = descriptorStatus(file->get(), fileSystem);
    const auto identityAfter = checkedIdentity(file->get(), after, path, strict, allowedStagedXattrNames, fileSystem);
    if (identityBefore != identityAfter || static_cast<std::int64_t>(data.size()) != after.size)
        fail(Failure::Kind::configurationReadFailed);
    return { .url = url, .data = std::move(data), .identity = identityAfter };
}

bool secureConfigurationDirectory(const std::filesystem::path& directory, const FileStatus& pathInfo, const ConfigurationFileAccess& access)
{
    return openSecureDirectory(directory, pathInfo, access).has_value();
}

void ensureConfigurationParent(const std::filesystem::path& directory, const ConfigurationFileAccess& access)
{
    auto& fileSystem = access.fileSystem;
    const std::string name = directory.string();
    FileStatus created;
    try {
        if (const auto existing = fileSystem.statusAtIfPresent(AT_FDCWD, name)) {
            if (!secureConfigurationDirectory(directory, *existing, access))
                fail(Failure::Kind::registrationWriteFailed);
            return;
        }
        fileSystem.makeDirectoryAt(AT_FDCWD, name, 0700);
        created = fileSystem.statusAt(AT_FDCWD, name);
        const auto opened = fileSystem.openAt(AT_FDCWD, name, folderOpenFlags);
        clearAndVerifyExtendedACL(opened.get(), fileSystem);
        // The umask may have taken bits that the folder is meant to have.
        fileSystem.changeMode(opened.get(), 0700);
    } catch (const PosixError&) {
        fail(Failure::Kind::registrationWriteFailed);
    }
    if (!secureConfigurationDirectory(directory, created, access))
        fail(Failure::Kind::registrationWriteFailed);
}

bool transactionIdentityMatches(const ConfigurationFileIdentity& first, const ConfigurationFileIdentity& second)
{
    auto withoutChangeTime = [](ConfigurationFileIdentity identity) {
        identity.changedSeconds = 0;
        identity.changedNanoseconds = 0;
        return identity;
    };
    return withoutChangeTime(first) == withoutChangeTime(second);
}

DescriptorInspection inspectDescriptor(int descriptor, const FileStatus& status, FileSystem& fileSystem)
{
    DescriptorInspection inspection { .acl = aclSnapshot(descriptor, fileSystem), .xattrs = xattrSnapshot(descriptor, fileSystem) };
    inspection.identity = ConfigurationFileIdentity::of(status, metadataFingerprint(inspection.acl, inspection.xattrs));
    return inspection;
}

bool hasUnpreservableModeOrFlags(std::uint32_t mode, std::uint32_t flags)
{
    return (flags & protectiveFileFlags) != 0 || (mode & (S_ISUID | S_ISGID | S_ISVTX)) != 0;
}

bool hasMetadataOutside(const ACLSnapshot& acl, const XattrSnapshot& xattrs, const std::set<std::string>& allowedNames)
{
    if (acl.entryCount != 0 || acl.hasAllowEntry)
        return true;
    for (const auto& name : xattrs.names) {
        if (!allowedNames.contains(name))
            return true;
    }
    return false;
}

}
