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

}

bool isOwnedByRootOrUser(const struct stat& status, uid_t user)
{
    return (status.st_uid == 0 || status.st_uid == user) && OwnerOnlyWrite(user, OwnerOnlyWrite::systemLookup).holds(status);
}

FileDescriptor openFolder(const std::filesystem::path& path, const Trust& trust, int startFd)
{
    std::vector<std::string> names;
    for (const auto& component : path.relative_path()) {
        auto name = component.string();
        if (name.empty() || name == "." || name == "..")
            return {};
        names.push_back(std::move(name));
    }
    FileDescriptor current;
    if (startFd < 0) {
        if (!path.is_absolute())
            return {};
        current = openTrustedFolder(AT_FDCWD, "/", trust, !names.empty());
    } else {
        current = FileDescriptor(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
    }
    for (std::size_t index = 0; index < names.size() && current; ++index)
        current = openTrustedFolder(current.get(), names[index], trust, index + 1 < names.size());
    return current;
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
