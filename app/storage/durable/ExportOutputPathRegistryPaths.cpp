#include "app/storage/durable/ExportOutputPathRegistry.h"

#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/text/CanonicalEquivalence.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>

namespace kestrovane {

namespace {

using State = ExportOutputPathRegistry::State;

// A path that cannot be inspected (a folder without search permission, a file where a folder was
// expected) counts as absent, so that the walk goes on to an ancestor that can be read.
bool exists(FileSystem& fileManager, const std::string& path)
{
    try {
        return fileManager.statusAtIfPresent(AT_FDCWD, path).has_value();
    } catch (const PosixError&) {
        return false;
    }
}

std::optional<bool> caseSensitivityAt(const std::string& path, FileSystem& fileManager,
    const ExportOutputPathRegistry::CaseSensitivityProbe& probe)
{
    std::string reached = path;
    while (!exists(fileManager, reached)) {
        auto parent = std::filesystem::path(reached).parent_path().string();
        if (parent.empty() || parent == reached)
            return std::nullopt;
        reached = parent;
    }
    return probe(reached);
}

// The folder an item at the path would be written into, spelled as the caller wrote it.
std::string writtenParent(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}

std::string State::normalizedPath(std::string_view path, std::optional<bool> volumeSupportsCaseSensitiveNames)
{
    auto composed = canonicallyComposed(path);
    if (volumeSupportsCaseSensitiveNames.value_or(false))
        return composed;
    return lowercasedEnglishPOSIX(composed);
}

std::optional<bool> State::volumeSupportsCaseSensitiveNames(const Url& url, FileSystem& fileManager, const CaseSensitivityProbe& probe)
{
    auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    return caseSensitivityAt(symlinkResolvedFilePath(*path), fileManager, probe);
}

std::optional<ExportOutputPathRegistry::DestinationVersion> State::existingDestinationVersion(const std::string& path)
{
    std::optional<FileStatus> status;
    try {
        status = FileSystem::real().statusAtIfPresent(AT_FDCWD, path);
    } catch (const PosixError&) {
    }
    if (!status)
        return std::nullopt;
    return DestinationVersion {
        .fileIdentity = { status->device, status->inode },
        .generation = status->generation,
        .fileType = status->fileType(),
        .mode = status->mode,
        .owner = status->owner,
        .group = status->group,
        .linkCount = status->linkCount,
        .size = status->size,
        .modificationSeconds = status->modification.seconds,
        .modificationNanoseconds = status->modification.nanoseconds,
        .changeSeconds = status->change.seconds,
        .changeNanoseconds = status->change.nanoseconds,
    };
}

std::optional<ExportOutputPathRegistry::FileIdentity> State::parentDirectoryIdentity(const Url& url)
{
    auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    const auto parent = symlinkResolvedFilePath(writtenParent(*path));
    auto version = existingDestinationVersion(parent);
    if (!version || version->fileType != S_IFDIR)
        return std::nullopt;
    return version->fileIdentity;
}

// Status is read on the bytes the kernel resolves; only the key is composed, so a file whose name is
// stored decomposed is still found.
std::optional<State::PathForms> State::pathForms(const Url& url) const
{
    auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    PathForms forms;
    forms.requestedPath = canonicallyComposed(standardizedFilePath(*path));
    forms.resolvedPath = symlinkResolvedFilePath(*path);
    forms.canonicalPath = normalizedPath(forms.resolvedPath, caseSensitivityAt(forms.resolvedPath, FileSystem::real(), m_caseSensitivityProbe));
    forms.version = existingDestinationVersion(forms.resolvedPath);
    return forms;
}

// A URL that names no file on this machine can be neither protected nor written.
std::optional<State::Claim> State::claimOf(const Url& url, bool coversDescendants) const
{
    auto forms = pathForms(url);
    if (!forms)
        return std::nullopt;
    std::optional<FileIdentity> identity;
    if (forms->version)
        identity = forms->version->fileIdentity;
    return Claim { forms->canonicalPath, identity, coversDescendants };
}

State::Claim State::claimOf(const Lease& lease)
{
    return { lease.canonicalPath, lease.fileIdentity, false };
}

State::Claim State::claimOf(const ProtectedInputLease& lease)
{
    return { lease.canonicalPath, lease.fileIdentity, lease.protectsDescendants };
}

}
