#include "app/storage/package/ProjectBundleEntryName.h"

#include "app/model/project/ProjectBundleError.h"
#include "platform/fs/PathExtension.h"

namespace kestrovane::ProjectBundleEntryName {

void requireNoNulByte(std::string_view nameOrPath)
{
    if (nameOrPath.find('\0') != std::string_view::npos)
        throw ProjectBundleError::invalidSaveDestination();
}

void requireSafeSingleName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        throw ProjectBundleError::invalidSaveDestination();
}

FolderAndName folderAndName(const Url& url)
{
    auto local = url.localFilePath();
    if (!local)
        throw ProjectBundleError::invalidSaveDestination();
    auto path = std::move(*local);
    requireNoNulByte(path);
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    auto slash = path.rfind('/');
    auto folder = Url::fileUrl(path.substr(0, slash + 1)).standardizedPath();
    return { folder.empty() ? std::filesystem::path("/") : std::filesystem::path(folder), path.substr(slash + 1) };
}

std::string numberedCandidate(const std::string& preferredName, int attempt)
{
    if (attempt == 0)
        return preferredName;
    auto [stem, extension] = splitPathExtension(preferredName);
    auto candidate = std::string(stem) + "_" + std::to_string(attempt);
    if (!extension.empty())
        candidate += "." + std::string(extension);
    return candidate;
}

}
