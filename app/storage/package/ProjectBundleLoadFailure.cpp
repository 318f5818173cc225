#include "app/storage/package/ProjectBundleLoadFailure.h"

#include "app/model/project/ProjectDocument.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleManagedURLPolicy.h"
#include "platform/fs/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::ProjectBundleLoadFailure {

namespace {

using InvalidEntry = ProjectBundleError::InvalidEntry;
namespace IO = ProjectBundleDescriptorIO;

enum class Expected { folder, regularFile };

// Looked at without following a link; a regular file is also opened, without blocking, to tell that
// it can be read.
std::optional<InvalidEntry> problemOf(const std::filesystem::path& path, Expected expected)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? InvalidEntry::missing : InvalidEntry::unreadable;
    if (expected == Expected::folder)
        return S_ISDIR(status.st_mode) ? std::nullopt : std::optional(InvalidEntry::notAFolder);
    if (!S_ISREG(status.st_mode))
        return InvalidEntry::notRegularFile;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen())
        return InvalidEntry::unreadable;
    return std::nullopt;
}

std::optional<std::string> readWhole(const std::filesystem::path& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > IO::maximumProjectFileBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto count = ::pread(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

// A reference as the project stores it: a file URL by its path, a relative one as written.
std::string shown(const Url& url)
{
    return url.isFileUrl() ? url.path() : url.string();
}

}

std::optional<ProjectBundleError> explained(const Url& bundleURL, const DefaultsReading& preferences)
{
    const auto localPath = bundleURL.localFilePath();
    if (!localPath)
        return std::nullopt;
    auto bundle = std::filesystem::path(*localPath).lexically_normal();
    if (!bundle.has_filename())
        bundle = bundle.parent_path();
    if (auto problem = problemOf(bundle, Expected::folder))
        return ProjectBundleError::invalidProjectBundle(bundle.filename().string(), *problem);

    const std::string projectFile = IO::projectFileName;
    if (auto problem = problemOf(bundle / projectFile, Expected::regularFile))
        return ProjectBundleError::invalidProjectBundle(projectFile, *problem);
    std::optional<ProjectDocument> document;
    try {
        if (const auto bytes = readWhole(bundle / projectFile))
            document = ProjectDocument::decodeText(*bytes, preferences);
    } catch (...) {
    }
    if (!document)
        return ProjectBundleError::invalidProjectBundle(projectFile, InvalidEntry::unreadable);

    for (const auto& field : document->project.mediaFieldReferences()) {
        std::optional<ProjectBundleManagedURLPolicy::Reference> reference;
        try {
            reference = ProjectBundleManagedURLPolicy::reference(field);
        } catch (...) {
            return ProjectBundleError::invalidProjectBundle(shown(field.url), InvalidEntry::outsidePackage);
        }
        if (auto problem = problemOf(bundle / reference->directoryName, Expected::folder))
            return ProjectBundleError::invalidProjectBundle(reference->directoryName, *problem);
        const auto entry = reference->directoryName + "/" + reference->fileName;
        if (auto problem = problemOf(bundle / entry, Expected::regularFile))
            return ProjectBundleError::invalidProjectBundle(entry, *problem);
    }
    return std::nullopt;
}

}
