#include "app/setup/StableInstallPlaces.h"

#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"

#include <array>
#include <fcntl.h>
#include <string>
#include <vector>

namespace kestrovane {

namespace {

namespace fs = std::filesystem;

// The folders of a tree that decide what runs: the tree, its programs and its resources.
constexpr std::array<std::string_view, 3> decisiveFolders = { "bin", "share", "share/kestrovane" };

// Every folder from "/" down to the path, the path last.
std::vector<fs::path> chainTo(const fs::path& path)
{
    std::vector<fs::path> chain { "/" };
    for (const auto component : pathComponents(path.native()))
        chain.push_back(chain.back() / std::string(component));
    return chain;
}

// A folder is the place's own when its owner is the place's owner and nobody else may write it; a
// folder above the place only has to leave the place alone.
struct OwnershipRule {
    uid_t owner;
    const OwnerOnlyWrite& rule;
    FileSystem& fileSystem;

    std::optional<FileStatus> folder(const fs::path& path) const
    {
        try {
            auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path.native());
            if (status && status->isDirectory())
                return status;
        } catch (const PosixError&) {
        }
        return std::nullopt;
    }
    bool holdsFor(const fs::path& path) const
    {
        const auto status = folder(path);
        return status && status->owner == owner && rule.holds(static_cast<mode_t>(status->mode), status->group);
    }
    bool holdsAbove(const fs::path& path, uid_t alsoAllowed) const
    {
        const auto status = folder(path);
        return status && (status->owner == 0 || status->owner == alsoAllowed)
            && rule.holdsAbove(static_cast<mode_t>(status->mode), status->owner, status->group);
    }
};

// The folders from "/" down to the place's top folder leave it alone; the top folder, the folders
// down to the tree and the tree's decisive folders are the owner's.
bool chainHolds(const fs::path& top, const fs::path& tree, const OwnershipRule& ownership)
{
    const auto above = chainTo(top.parent_path());
    for (const auto& folder : above) {
        if (!ownership.holdsAbove(folder, ownership.owner))
            return false;
    }
    auto own = chainTo(tree);
    own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(above.size()));
    for (const auto name : decisiveFolders)
        own.push_back(tree / std::string(name));
    for (const auto& folder : own) {
        if (!ownership.holdsFor(folder))
            return false;
    }
    return true;
}

// A place is named by a path that must resolve to itself: a link on its way could be pointed
// anywhere by whoever owns the link.
std::optional<fs::path> unlinked(const fs::path& path)
{
    const auto standardized = standardizedFilePath(path.native());
    if (standardized.empty() || symlinkResolvedFilePath(standardized) != standardized)
        return std::nullopt;
    return fs::path(standardized);
}

// The folder a system prefix hangs from, "usr" for "/usr" and "/usr/local", "opt" for "/opt/<name>";
// nothing for any other tree.
std::optional<fs::path> systemPlaceTop(const fs::path& tree, const fs::path& systemRoot)
{
    const auto root = unlinked(systemRoot);
    if (!root)
        return std::nullopt;
    const auto usr = *root / "usr";
    const auto opt = *root / "opt";
    if (tree == usr || tree == usr / "local")
        return usr;
    if (tree.parent_path() == opt && tree != opt)
        return opt;
    return std::nullopt;
}

}

std::optional<fs::path> StableInstallPlaces::stableTree(const fs::path& tree, const fs::path& home, const OwnerOnlyWrite& rule,
    FileSystem& fileSystem) const
{
    if (!tree.is_absolute())
        return std::nullopt;
    const fs::path resolved = symlinkResolvedFilePath(tree.native());
    if (const auto top = systemPlaceTop(resolved, systemRoot); top && chainHolds(*top, resolved, OwnershipRule { 0, rule, fileSystem }))
        return resolved;
    if (const auto userHome = unlinked(home); userHome && *userHome != "/" && resolved == *userHome / ".local") {
        const OwnershipRule ownership { rule.user(), rule, fileSystem };
        if (chainHolds(*userHome, resolved, ownership))
            return resolved;
    }
    return std::nullopt;
}

const StableInstallPlaces& StableInstallPlaces::standard()
{
    static const StableInstallPlaces places;
    return places;
}

}
