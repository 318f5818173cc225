#include "app/storage/package/ProjectBundleSecureFileAccess.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/ProjectBundleRootBookkeeping.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "platform/crypto/Sha256.h"
#include "platform/fs/FileError.h"
#include "platform/text/TextOrder.h"

#include <algorithm>

namespace kestrovane::ProjectBundleSecureFileAccess {

namespace {

// Opens every manifest; a fingerprint compares equal only with one made under the same tag.
constexpr std::string_view manifestHeaderTag = "kestrovane-package-manifest-v1";
static_assert(manifestHeaderTag.size() == 30);

// The manifest is only ever digested: its pieces go straight into the hash, so that a large project
// file is held once (as read) rather than again inside a manifest text that grows by doubling.
class ManifestDigest {
public:
    void line(std::string_view text)
    {
        m_line.clear();
        appendManifestLine(text, m_line);
        m_hash.update(m_line);
    }

    // Bytes ended by one zero byte.
    void record(std::string_view bytes)
    {
        m_hash.update(bytes);
        m_hash.update(std::string_view("\0", 1));
    }

    Sha256Digest finish() { return m_hash.finish(); }

private:
    Sha256 m_hash;
    std::string m_line;
};

ProjectBundleRegularFileValidation validationFor(bool requireAppOwnedFiles)
{
    return requireAppOwnedFiles ? ProjectBundleRegularFileValidation::appOwned : ProjectBundleRegularFileValidation::anyRegularFile;
}

ProjectBundleRegularFileValidation assetValidationFor(ProjectBundleRegularFileValidation validation)
{
    return validation == ProjectBundleRegularFileValidation::appOwned ? ProjectBundleRegularFileValidation::appOwnedAsset : validation;
}

void requireSameIdentity(const std::string& name, int directory, const Snapshot& expected, FileSystem& fileSystem)
{
    auto entry = entrySnapshot(name, directory, fileSystem);
    if (!entry || !entry->sameIdentity(expected))
        refuseSaveDestination();
}

std::vector<std::string> sortedEntryNames(int directory, FileSystem& fileSystem)
{
    auto names = directoryEntryNames(directory, fileSystem);
    sortInTextOrder(names);
    return names;
}

// The managed directory's snapshot when it exists; nothing when it is missing; a failed check when
// the name is not a directory.
std::optional<Snapshot> managedDirectorySnapshot(const std::string& name, int root, FileSystem& fileSystem)
{
    auto entry = entrySnapshot(name, root, fileSystem);
    if (entry && !entry->isDirectory())
        refuseSaveDestination();
    return entry;
}

// The root is the same object it was and changed only as the system's own bookkeeping does. Gives
// the root's status it read.
FileStatus requireRootUnchanged(const std::filesystem::path& path, int root, const Snapshot& before, FileSystem& fileSystem)
{
    auto now = fileSystem.status(root);
    if (!before.sameOwnerLinksPermissionsSizeAndModification(Snapshot::from(now)))
        refuseSaveDestination();
    auto identity = DurableTemporaryIdentity::capture(path, fileSystem);
    if (!identity || *identity != DurableTemporaryIdentity::of(before))
        refuseSaveDestination();
    return now;
}

void appendProjectFile(int root, const std::string& name, ProjectBundleRegularFileValidation validation, ManifestDigest& manifest,
    FileSystem& fileSystem)
{
    // The open ends by finding the same file at the name.
    auto project = openRegularEntry(name, root, validation, fileSystem);
    // A negative size reads as a huge unsigned one and is refused with the rest.
    if (static_cast<std::uint64_t>(project.snapshot.size) > static_cast<std::uint64_t>(ProjectBundleDescriptorIO::maximumProjectFileBytes))
        throw FileError(FileError::Code::fileReadTooLarge);
    auto content = readStableData(project.descriptor.get(), project.snapshot, fileSystem);
    auto after = snapshot(project.descriptor.get(), fileSystem);
    requireRegularFile(after, project.descriptor.get(), validation, fileSystem);
    if (!after.sameOwnerLinksPermissionsSizeAndTimes(project.snapshot))
        refuseSaveDestination();
    requireSameIdentity(name, root, project.snapshot, fileSystem);
    manifest.line(name + ":" + manifestSignature(project.snapshot));
    manifest.record(content);
}

void appendOtherTopLevelFiles(int root, const std::vector<std::string>& reserved, ProjectBundleRegularFileValidation validation,
    ManifestDigest& manifest, FileSystem& fileSystem)
{
    for (const auto& name : sortedEntryNames(root, fileSystem)) {
        if (std::ranges::find(reserved, name) != reserved.end())
            continue;
        auto entry = entrySnapshot(name, root, fileSystem);
        if (!entry || !entry->isRegularFile())
            throw ProjectBundleError::unsupportedTopLevelEntry(name);
        auto file = openRegularEntry(name, root, validation, fileSystem);
        manifest.line("top:" + name + ":" + manifestSignature(file.snapshot));
    }
}

void appendManagedDirectory(int root, const std::string& name, ProjectBundleRegularFileValidation validation, ManifestDigest& manifest,
    FileSystem& fileSystem)
{
    auto entry = managedDirectorySnapshot(name, root, fileSystem);
    if (!entry) {
        manifest.line("dir:" + name + ":missing");
        return;
    }
    auto directory = openDirectoryEntry(name, root, fileSystem);
    auto opened = snapshot(directory.get(), fileSystem);
    if (!opened.sameOwnerLinksPermissionsSizeAndTimes(*entry))
        refuseSaveDestination();
    manifest.line("dir:" + name + ":" + manifestSignature(opened));
    for (const auto& assetName : sortedEntryNames(directory.get(), fileSystem)) {
        auto asset = openRegularEntry(assetName, directory.get(), assetValidationFor(validation), fileSystem);
        manifest.line("asset:" + name + "/" + assetName + ":" + assetManifestSignature(asset.snapshot));
    }
    if (!snapshot(directory.get(), fileSystem).sameOwnerLinksPermissionsSizeAndTimes(opened))
        refuseSaveDestination();
    requireSameIdentity(name, root, opened, fileSystem);
}

}

void appendManifestLine(std::string_view line, std::string& manifest)
{
    manifest.append(line);
    manifest.push_back('\n');
}

StoredBytes manifestFingerprint(const Url& rootURL, const std::string& projectJSONName, const std::vector<std::string>& managedDirectoryNames,
    bool requireAppOwnedFiles, bool excludingNewPackageAccessGrant, FileSystem& fileSystem)
{
    std::filesystem::path path = rootURL.path();
    auto validation = validationFor(requireAppOwnedFiles);
    auto root = openVerifiedDirectory(path, fileSystem);
    auto rootStatus = fileSystem.status(root.get());
    auto rootBefore = Snapshot::from(rootStatus);
    auto metadataBefore = ProjectBundleRootBookkeeping::metadataVersion(root.get(), excludingNewPackageAccessGrant, fileSystem, rootStatus);

    ManifestDigest manifest;
    manifest.line(manifestHeaderTag);
    manifest.line("root-metadata");
    manifest.record(metadataBefore.canonicalRecord());
    appendProjectFile(root.get(), projectJSONName, validation, manifest, fileSystem);

    std::vector<std::string> reserved { projectJSONName };
    reserved.insert(reserved.end(), managedDirectoryNames.begin(), managedDirectoryNames.end());
    appendOtherTopLevelFiles(root.get(), reserved, validation, manifest, fileSystem);
    for (const auto& name : managedDirectoryNames)
        appendManagedDirectory(root.get(), name, validation, manifest, fileSystem);

    // Only a read of the path lies between the root's status and the metadata's window.
    auto rootAfter = requireRootUnchanged(path, root.get(), rootBefore, fileSystem);
    if (ProjectBundleRootBookkeeping::metadataVersion(root.get(), excludingNewPackageAccessGrant, fileSystem, rootAfter) != metadataBefore)
        refuseSaveDestination();
    auto digest = manifest.finish();
    return StoredBytes(digest.begin(), digest.end());
}

void validateManagedLayout(const Url& rootURL, const std::string& projectJSONName, const std::vector<std::string>& managedDirectoryNames,
    bool requireManagedDirectories, bool requireAppOwnedFiles, FileSystem& fileSystem)
{
    std::filesystem::path path = rootURL.path();
    auto validation = validationFor(requireAppOwnedFiles);
    auto root = openVerifiedDirectory(path, fileSystem);
    auto rootBefore = snapshot(root.get(), fileSystem);
    (void)openRegularEntry(projectJSONName, root.get(), validation, fileSystem);
    for (const auto& name : managedDirectoryNames) {
        auto entry = managedDirectorySnapshot(name, root.get(), fileSystem);
        if (!entry) {
            if (requireManagedDirectories)
                refuseSaveDestination();
            continue;
        }
        auto directory = openDirectoryEntry(name, root.get(), fileSystem);
        auto opened = snapshot(directory.get(), fileSystem);
        for (const auto& assetName : directoryEntryNames(directory.get(), fileSystem))
            (void)openRegularEntry(assetName, directory.get(), assetValidationFor(validation), fileSystem);
        if (!snapshot(directory.get(), fileSystem).sameOwnerLinksPermissionsSizeAndTimes(opened))
            refuseSaveDestination();
    }
    requireRootUnchanged(path, root.get(), rootBefore, fileSystem);
}

}
