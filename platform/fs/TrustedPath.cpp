#include "platform/fs/TrustedPath.h"

#include <fcntl.h>

namespace kestrovane::TrustedPath {

namespace {

FileDescriptor openTrustedFolder(int parentFd, const std::string& name, const Trust& trust)
{
    FileDescriptor folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0 || !trust(status))
        return {};
    return folder;
}

}

bool isOwnedByRootOrUser(const struct stat& status, uid_t user)
{
    return (status.st_uid == 0 || status.st_uid == user) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

FileDescriptor openFolder(const std::filesystem::path& path, const Trust& trust, int startFd)
{
    FileDescriptor current;
    if (startFd < 0) {
        if (!path.is_absolute())
            return {};
        current = openTrustedFolder(AT_FDCWD, "/", trust);
    } else {
        current = FileDescriptor(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
    }
    for (const auto& component : path.relative_path()) {
        if (!current)
            return {};
        const auto name = component.string();
        if (name.empty() || name == "." || name == "..")
            return {};
        current = openTrustedFolder(current.get(), name, trust);
    }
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
