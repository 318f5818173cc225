#include "contract/AutomationFilePath.h"

#include "platform/fs/PathResolution.h"

#include <vector>

namespace kestrovane::AutomationFilePath {

namespace {

// Lexical only: repeated, leading and trailing slashes vanish, "." is skipped and ".." removes the
// last kept component without ever climbing above the root.
std::string standardized(std::string_view path)
{
    std::vector<std::string_view> kept;
    for (auto piece : pathComponents(path)) {
        if (piece == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (piece != ".") {
            kept.push_back(piece);
        }
    }
    std::string result;
    for (auto piece : kept) {
        result += '/';
        result += piece;
    }
    return result.empty() ? "/" : result;
}

std::string aliased(std::string path)
{
    for (const auto& alias : firmlinkAliases()) {
        bool matches = path.starts_with(alias.realPrefix)
            && (path.size() == alias.realPrefix.size() || path[alias.realPrefix.size()] == '/');
        if (matches)
            return std::string(alias.aliasPrefix) + path.substr(alias.realPrefix.size());
    }
    return path;
}

std::string canonicalized(std::string_view path)
{
    return aliased(standardized(path));
}

// The extension of the last component, lower-cased; a name that only starts with a dot has none.
std::string lowercasedExtension(std::string_view path)
{
    std::string_view name = path.substr(path.rfind('/') + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    std::string extension(name.substr(dot + 1));
    for (char& character : extension) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return extension;
}

bool isProjectPackage(std::string_view path)
{
    return lowercasedExtension(path) == projectPackageExtension;
}

std::string absolute(std::string_view path, std::string_view currentDirectory, std::string_view homeDirectory)
{
    std::string expanded;
    if (path == "~")
        expanded = homeDirectory;
    else if (path.starts_with("~/"))
        expanded = std::string(homeDirectory) + "/" + std::string(path.substr(2));
    else
        expanded = path;
    if (!expanded.starts_with('/'))
        expanded = std::string(currentDirectory) + "/" + expanded;
    return expanded;
}

// The package itself is never followed: only the folder it goes into is resolved.
std::string projectSaveDestination(std::string path)
{
    if (!isProjectPackage(path))
        path += "." + std::string(projectPackageExtension);
    std::size_t slash = path.rfind('/');
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    return canonicalized(resolveSymbolicLinks(parent) + "/" + path.substr(slash + 1));
}

}

std::span<const FirmlinkAlias> firmlinkAliases()
{
    static constexpr FirmlinkAlias aliases[] = {
        { "/private/var", "/var" },
        { "/private/tmp", "/tmp" },
    };
    return aliases;
}

std::string normalized(std::string_view path, std::string_view currentDirectory, std::string_view homeDirectory,
    AutomationFilePathPurpose purpose)
{
    std::string canonical = canonicalized(absolute(path, currentDirectory, homeDirectory));
    switch (purpose) {
    case AutomationFilePathPurpose::general:
        return canonical;
    case AutomationFilePathPurpose::existingInput:
        if (isProjectPackage(canonical))
            return canonical;
        return canonicalized(resolveSymbolicLinks(canonical));
    case AutomationFilePathPurpose::projectSave:
        return projectSaveDestination(std::move(canonical));
    }
    return canonical;
}

}
