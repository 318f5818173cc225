#include "app/setup/registration/TrustedPathWalk.h"

#include "platform/fs/PathResolution.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrovane::AutomationMCPRegistration::TrustedPathWalk {

namespace {

constexpr int directoryOpenFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;
constexpr int fileOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}

std::optional<std::string> absolutePath(const std::filesystem::path& path)
{
    const auto& text = path.native();
    if (!text.starts_with('/') || text.find('\0') != std::string::npos)
        return std::nullopt;
    return standardizedFilePath(text);
}

bool isSameObject(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino && (first.st_mode & S_IFMT) == (second.st_mode & S_IFMT);
}

std::optional<OpenedEntry> openDirectory(int parent, const char* name)
{
    struct stat named {};
    if (::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode))
        return std::nullopt;
    OpenedEntry folder { .descriptor = FileDescriptor(::openat(parent, name, directoryOpenFlags)) };
    if (!folder.descriptor || ::fstat(folder.descriptor.get(), &folder.status) != 0 || !isSameObject(named, folder.status))
        return std::nullopt;
    return folder;
}

std::optional<OpenedEntry> openFile(const std::string& path)
{
    // Looked at first, so that a device or a FIFO is never opened at all (short of a swap in between,
    // which the comparison after the open catches).
    struct stat named {};
    if (::fstatat(AT_FDCWD, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return std::nullopt;
    OpenedEntry file { .descriptor = FileDescriptor(::open(path.c_str(), fileOpenFlags)) };
    if (!file.descriptor || ::fstat(file.descriptor.get(), &file.status) != 0 || !isSameObject(named, file.status))
        return std::nullopt;
    return file;
}

bool walkDown(FileDescriptor from, const std::vector<std::string>& components, const std::function<bool(const OpenedEntry&)>& check)
{
    FileDescriptor current = std::move(from);
    for (const auto& name : components) {
        auto next = openDirectory(current.get(), name.c_str());
        if (!next || !check(*next))
            return false;
        current = std::move(next->descriptor);
    }
    return true;
}

}
