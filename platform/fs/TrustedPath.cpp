#include "platform/fs/TrustedPath.h"

#include "platform/fs/OwnerOnlyWrite.h"

#include <fcntl.h>
#include <vector>

namespace kestrovane::TrustedPath {

namespace {

// A folder on the way may also be a sticky folder of root; the last one, which holds what is opened
// next, never by that alone.
FileDescriptor openTrustedFolder(int parentFd, const std::string& name, const Trust& trust, bool onTheWay)
{
    FileDescriptor folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0)
        return {};
    if (!trust(status) && !(onTheWay && OwnerOnlyWrite::isStickyRootFolder(status.st_mode, status.st_uid)))
        return {};
    return folder;
}

// The walk down the names, "/" first for an absolute path: the last folder reached, and how many
// steps passed (all of them when the folder is open).
struct Walk {
    FileDescriptor folder;
    std::size_t passed = 0;
};

Walk walk(const std::filesystem::path& path, const Trust& trust, int startFd)
{
    std::vector<std::string> names;
    if (startFd < 0) {
        if (!path.is_absolute())
            return {};
        names.emplace_back("/");
    }
    for (const auto& component : path.relative_path())
        names.push_back(component.string());
    Walk result;
    // The start itself is the folder reached only when there is nowhere to go from it; else the first
    // step opens from it directly.
    if (startFd >= 0 && names.empty())
        result.folder = FileDescriptor(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
    for (; result.passed < names.size(); ++result.passed) {
        const auto& name = names[result.passed];
        if (name.empty() || name == "." || name == "..") {
            result.folder = {};
            return result;
        }
        const int parent = result.passed > 0 ? result.folder.get() : startFd < 0 ? AT_FDCWD : startFd;
        result.folder = openTrustedFolder(parent, name, trust, result.passed + 1 < names.size());
        if (!result.folder)
            return result;
    }
    return result;
}

}

bool isOwnedByRootOrUser(const struct stat& status, uid_t user)
{
    return (status.st_uid == 0 || status.st_uid == user) && OwnerOnlyWrite(user, OwnerOnlyWrite::systemLookup).holds(status);
}

FileDescriptor openFolder(const std::filesystem::path& path, const Trust& trust, int startFd)
{
    return walk(path, trust, startFd).folder;
}

std::optional<std::filesystem::path> firstUntrustedFolder(const std::filesystem::path& path, const Trust& trust)
{
    if (!path.is_absolute())
        return path;
    const auto reached = walk(path, trust, -1);
    if (reached.folder)
        return std::nullopt;
    // Step 0 is "/" itself; step n the n-th name below it.
    std::filesystem::path failed = "/";
    std::size_t step = 0;
    for (const auto& component : path.relative_path()) {
        if (step++ == reached.passed)
            break;
        failed /= component;
    }
    return failed;
}

FileDescriptor openFile(int folderFd, const std::string& name, struct stat& status, const Trust& trust)
{
    FileDescriptor file(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || !trust(status))
        return {};
    return file;
}

FileDescriptor openFile(const std::filesystem::path& path, struct stat& status, const Trust& trust)
{
    if (!path.is_absolute() || !path.has_filename())
        return {};
    auto folder = openFolder(path.parent_path(), trust);
    return folder ? openFile(folder.get(), path.filename().string(), status, trust) : FileDescriptor();
}

}
