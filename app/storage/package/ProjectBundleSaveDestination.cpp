#include "app/storage/package/ProjectBundleSaveDestination.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleEntryName.h"
#include "app/storage/package/ProjectBundleRootMetadata.h"
#include "app/storage/package/ProjectBundleSecureFileAccess.h"
#include "platform/crypto/Sha256.h"
#include "platform/fs/PathResolution.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>

namespace kestrovane::ProjectBundleIO {

namespace {

const std::vector<std::string>& managedDirectoryNames()
{
    static const std::vector<std::string> names { ProjectBundleDescriptorIO::mediaDirectoryName,
        ProjectBundleDescriptorIO::backgroundsDirectoryName };
    return names;
}

// The URL without its last component (trailing slashes ignored).
Url parentURL(const Url& url)
{
    std::string path = url.path();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return Url::fileUrl(".");
    return Url::fileUrl(slash == 0 ? "/" : path.substr(0, slash));
}

// The parent must still be the directory it was when the snapshot began.
void requireSameDirectory(const Url& url, const FileIdentity& expected, FileSystem& fileSystem)
{
    auto now = fileInfoWithoutFollowingSymlinks(url, fileSystem);
    if (!now || !now->isDirectory() || FileIdentity::of(*now) != expected)
        refuseSaveDestination();
}

}

FileIdentity FileIdentity::of(const FileStatus& status)
{
    return of(FileSnapshot::from(status));
}

FileIdentity FileIdentity::of(const FileSnapshot& snapshot)
{
    return { snapshot.device, snapshot.inode };
}

Url canonicalDestinationURL(const Url& url)
{
    std::string path = url.path();
    if (!path.starts_with('/')) {
        std::error_code error;
        auto current = std::filesystem::current_path(error);
        path = (error ? std::string("/") : current.native() + "/") + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    std::string last = path.substr(slash + 1);
    std::string parent = Url::fileUrl(slash == 0 ? "/" : path.substr(0, slash)).standardizedPath();
    // The walk resolves what exists and keeps the rest as written, so a missing parent still has a key.
    std::string resolved = Url::fileUrl(resolveSymbolicLinks(parent)).standardizedPath();
    if (last.empty())
        return Url::fileUrl(resolved);
    return Url::fileUrl(resolved == "/" ? "/" + last : resolved + "/" + last);
}

}

namespace kestrovane::ProjectBundleIO {

std::optional<FileStatus> fileInfoWithoutFollowingSymlinks(const Url& url, FileSystem& fileSystem)
{
    std::string path = url.path();
    ProjectBundleEntryName::requireNoNulByte(path);
    return fileSystem.statusAtIfPresent(AT_FDCWD, path);
}

std::optional<FileIdentity> directoryIdentity(int descriptor, FileSystem& fileSystem)
{
    auto status = fileSystem.status(descriptor);
    if (!status.isDirectory())
        return std::nullopt;
    return FileIdentity::of(status);
}

std::optional<FileIdentity> entryIdentity(const std::string& name, int directory, FileSystem& fileSystem)
{
    ProjectBundleEntryName::requireNoNulByte(name);
    auto status = fileSystem.statusAtIfPresent(directory, name);
    if (!status)
        return std::nullopt;
    if (!status->isDirectory())
        refuseSaveDestination();
    return FileIdentity::of(*status);
}

std::string metadataSignature(const FileStatus& status)
{
    return std::to_string(status.device) + ":" + std::to_string(status.inode) + ":" + std::to_string(status.fileType()) + ":"
        + std::to_string(status.size) + ":" + std::to_string(status.modification.seconds) + ":"
        + std::to_string(status.modification.nanoseconds);
}

StoredBytes bundleManifestFingerprint(const Url& bundleURL, bool requireAppOwnedFiles, bool excludingNewPackageAccessGrant,
    FileSystem& fileSystem)
{
    auto manifest = ProjectBundleSecureFileAccess::manifestFingerprint(bundleURL, ProjectBundleDescriptorIO::projectFileName,
        managedDirectoryNames(), requireAppOwnedFiles, excludingNewPackageAccessGrant, fileSystem);
    auto root = ProjectBundleRootMetadata::stableFingerprint(bundleURL, excludingNewPackageAccessGrant, fileSystem);
    Sha256 digest;
    digest.update(bundleFingerprintTag);
    digest.update(std::span<const std::uint8_t>(manifest));
    digest.update(std::span<const std::uint8_t>(root));
    auto result = digest.finish();
    return StoredBytes(result.begin(), result.end());
}

SaveDestinationSnapshot saveDestinationSnapshot(const Url& destination, bool requireAppOwnedFiles, FileSystem& fileSystem)
{
    auto parent = parentURL(destination);
    auto parentBefore = fileInfoWithoutFollowingSymlinks(parent, fileSystem);
    if (!parentBefore || !parentBefore->isDirectory())
        refuseSaveDestination();
    auto parentIdentity = FileIdentity::of(*parentBefore);
    auto before = fileInfoWithoutFollowingSymlinks(destination, fileSystem);
    if (!before) {
        requireSameDirectory(parent, parentIdentity, fileSystem);
        return { parentIdentity, std::nullopt, std::nullopt };
    }
    if (!before->isDirectory())
        refuseSaveDestination();
    auto signature = metadataSignature(*before);
    // The fingerprint's walk makes every check of the managed layout (the document and each asset opened
    // as a regular file under the same rules, each managed name a folder that stays put, the root
    // unchanged), so the layout is not walked a second time before it.
    auto fingerprint = bundleManifestFingerprint(destination, requireAppOwnedFiles, false, fileSystem);
    auto after = fileInfoWithoutFollowingSymlinks(destination, fileSystem);
    if (!after || !after->isDirectory() || FileIdentity::of(*after) != FileIdentity::of(*before) || metadataSignature(*after) != signature)
        refuseSaveDestination();
    requireSameDirectory(parent, parentIdentity, fileSystem);
    return { parentIdentity, FileIdentity::of(*before), std::move(fingerprint) };
}

}
