#include "app/setup/registration/AutomationMCPRegistrationTrustedPaths.h"

#include "app/setup/registration/AgentProgramTrust.h"
#include "app/setup/registration/TrustedPathWalk.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane::AutomationMCPRegistration {

namespace {

using TrustedPathWalk::OpenedEntry;

// The components of the target's path below the base's; nothing when the target does not lie within
// the base. The root as base holds every absolute path.
std::optional<std::vector<std::string>> componentsBelow(const std::string& base, const std::string& target)
{
    if (base != "/" && !isSameOrDescendant(target, base))
        return std::nullopt;
    std::vector<std::string> components;
    const auto rest = std::string_view(target).substr(base == "/" ? 0 : base.size());
    for (auto component : pathComponents(rest))
        components.emplace_back(component);
    return components;
}

bool isOwnerOnlyAndAcceptable(const struct stat& status, const TrustedPathRules& rules)
{
    return rules.ownerOnlyWrite.holds(status) && rules.ownerIsAcceptable(status);
}

// A folder at the path (not a link), secure, kept open for a walk below it.
std::optional<OpenedEntry> openSecureDirectory(const std::string& path, const TrustedPathRules& rules)
{
    auto folder = TrustedPathWalk::openDirectory(AT_FDCWD, path.c_str());
    if (!folder || !isOwnerOnlyAndAcceptable(folder->status, rules) || !hasCleanAccessLists(folder->descriptor.get()))
        return std::nullopt;
    return folder;
}

}

const TrustedPathRules& TrustedPathRules::standard()
{
    static const TrustedPathRules rules;
    return rules;
}

bool TrustedPathRules::ownerIsAcceptable(const struct stat& status) const
{
    return status.st_uid == 0 || status.st_uid == ownerOnlyWrite.user();
}

bool hasCleanAccessLists(int fd)
{
    try {
        return !FileSystem::real().hasUnsafeAccessLists(fd);
    } catch (...) {
        return false;
    }
}

bool secureCandidateNode(const std::filesystem::path& url, const TrustedPathRules& rules)
{
    auto path = TrustedPathWalk::absolutePath(url);
    struct stat named {};
    if (!path || ::fstatat(AT_FDCWD, path->c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!(S_ISREG(named.st_mode) || S_ISLNK(named.st_mode)) || !rules.ownerIsAcceptable(named) || named.st_nlink != 1)
        return false;
    if (S_ISLNK(named.st_mode))
        return true;
    auto file = TrustedPathWalk::openFile(*path);
    return rules.ownerOnlyWrite.holds(named) && file && TrustedPathWalk::isSameObject(named, file->status)
        && hasCleanAccessLists(file->descriptor.get());
}

bool secureRegularExecutable(const std::filesystem::path& url, const TrustedPathRules& rules)
{
    auto path = TrustedPathWalk::absolutePath(url);
    auto file = path ? TrustedPathWalk::openFile(*path) : std::nullopt;
    return file && isSecureSpawnExecutable(file->status, rules) && hasCleanAccessLists(file->descriptor.get());
}

bool secureDirectory(const std::filesystem::path& url, const TrustedPathRules& rules)
{
    auto path = TrustedPathWalk::absolutePath(url);
    return path && openSecureDirectory(*path, rules).has_value();
}

bool trustedCandidateDirectory(const std::filesystem::path& directory, const std::filesystem::path& homeDirectory, const TrustedPathRules& rules)
{
    auto path = TrustedPathWalk::absolutePath(directory);
    if (!path)
        return false;
    auto home = TrustedPathWalk::absolutePath(homeDirectory);
    const std::string start = home && isSameOrDescendant(*path, *home) ? *home : "/";
    if (!hasNoSymlinkComponents(start, *path))
        return false;
    const auto& groupWritable = rules.groupWritableDirectories;
    const bool mayBeGroupWritable = std::any_of(groupWritable.begin(), groupWritable.end(),
        [&](const std::string& allowed) { return standardizedFilePath(allowed) == *path; });
    if (!mayBeGroupWritable)
        return secureDirectory(*path, rules);
    auto folder = TrustedPathWalk::openDirectory(AT_FDCWD, path->c_str());
    return folder && (folder->status.st_mode & S_IWOTH) == 0 && rules.ownerIsAcceptable(folder->status)
        && hasCleanAccessLists(folder->descriptor.get());
}

bool hasNoSymlinkComponents(const std::filesystem::path& start, const std::filesystem::path& target)
{
    auto from = TrustedPathWalk::absolutePath(start);
    auto to = TrustedPathWalk::absolutePath(target);
    auto components = from && to ? componentsBelow(*from, *to) : std::nullopt;
    if (!components)
        return false;
    if (components->empty())
        return true;
    // The start is where the walk begins, not part of what it judges: it may be reached any way.
    FileDescriptor folder(::open(from->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder && TrustedPathWalk::walkDown(std::move(folder), *components, [](const OpenedEntry& entry) {
        return hasCleanAccessLists(entry.descriptor.get());
    });
}

bool secureDirectoryChain(const std::filesystem::path& base, const std::filesystem::path& target, const TrustedPathRules& rules)
{
    auto from = TrustedPathWalk::absolutePath(base);
    auto to = TrustedPathWalk::absolutePath(target);
    auto components = from && to ? componentsBelow(*from, *to) : std::nullopt;
    auto folder = components ? openSecureDirectory(*from, rules) : std::nullopt;
    return folder && TrustedPathWalk::walkDown(std::move(folder->descriptor), *components, [&](const OpenedEntry& entry) {
        return isOwnerOnlyAndAcceptable(entry.status, rules) && hasCleanAccessLists(entry.descriptor.get());
    });
}

}
