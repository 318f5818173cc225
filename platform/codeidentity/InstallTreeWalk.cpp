#include "platform/codeidentity/InstallTreeWalk.h"

#include "platform/codeidentity/InstallTreeManifest.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrovane::InstallTreeWalk {

namespace {

// Far deeper than any tree we install; it keeps a hostile tree from exhausting the stack.
constexpr int maximumDepth = 64;

[[noreturn]] void fail(const std::string& what, std::string_view path)
{
    throw InstallTreeError(what + ": " + std::string(path));
}

FileDescriptor openFolder(int parentFd, const char* name)
{
    return FileDescriptor(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// O_NONBLOCK so that a FIFO put where a file belongs cannot stall the check; it is refused by its type.
FileDescriptor openRegularFile(int parentFd, const char* name, struct stat& status)
{
    FileDescriptor fd(::openat(parentFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return fd;
}

struct DirectoryClose {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

std::vector<std::string> entryNames(int folderFd, const std::string& path)
{
    int listed = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    std::unique_ptr<DIR, DirectoryClose> directory(listed >= 0 ? ::fdopendir(listed) : nullptr);
    if (!directory) {
        if (listed >= 0)
            ::close(listed);
        fail("A folder cannot be listed", path);
    }
    std::vector<std::string> names;
    errno = 0;
    while (auto* entry = ::readdir(directory.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    if (errno != 0)
        fail("A folder cannot be listed", path);
    return names;
}

void visitFolder(int folderFd, const std::string& prefix, int depth, const Visitor& visitor)
{
    if (depth > maximumDepth)
        fail("The tree is nested too deeply", prefix);
    for (const auto& name : entryNames(folderFd, prefix)) {
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        struct stat entry {};
        if (::fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            fail("An item cannot be read", path);
        if (S_ISDIR(entry.st_mode)) {
            auto child = openFolder(folderFd, name.c_str());
            struct stat opened {};
            if (!child || ::fstat(child.get(), &opened) != 0 || opened.st_ino != entry.st_ino || opened.st_dev != entry.st_dev)
                fail("A folder cannot be opened", path);
            visitFolder(child.get(), path, depth + 1, visitor);
        } else if (S_ISREG(entry.st_mode)) {
            struct stat opened {};
            auto file = openRegularFile(folderFd, name.c_str(), opened);
            if (!file || opened.st_ino != entry.st_ino || opened.st_dev != entry.st_dev)
                fail("A file cannot be opened", path);
            visitor(path, file.get(), opened);
        } else {
            fail("The tree holds something other than files and folders", path);
        }
    }
}

}

FileDescriptor openRoot(const std::string& path)
{
    FileDescriptor root(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root)
        fail("The tree cannot be opened", path);
    return root;
}

namespace {

// The folder holding the path's last component, opened component by component; not open when a
// folder on the way is missing.
FileDescriptor openParentFolder(int rootFd, std::string_view relativePath, std::string_view& lastComponent)
{
    FileDescriptor folder(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    std::string_view rest = relativePath;
    for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
        auto next = openFolder(folder.get(), std::string(rest.substr(0, slash)).c_str());
        if (!next) {
            if (errno == ENOENT)
                return {};
            fail("A folder on the way cannot be opened", relativePath);
        }
        folder = std::move(next);
        rest.remove_prefix(slash + 1);
    }
    lastComponent = rest;
    return folder;
}

}

FileDescriptor openFile(int rootFd, std::string_view relativePath, struct stat& status)
{
    std::string_view name;
    auto folder = openParentFolder(rootFd, relativePath, name);
    auto file = folder ? openRegularFile(folder.get(), std::string(name).c_str(), status) : FileDescriptor();
    if (!file)
        fail("The file is missing or not a regular file", relativePath);
    return file;
}

FileDescriptor openFolderIfPresent(int rootFd, std::string_view relativePath)
{
    std::string_view name;
    auto parent = openParentFolder(rootFd, relativePath, name);
    if (!parent)
        return {};
    auto folder = openFolder(parent.get(), std::string(name).c_str());
    if (!folder && errno != ENOENT)
        fail("Something other than a folder stands where a folder belongs", relativePath);
    return folder;
}

std::string readFile(int rootFd, std::string_view relativePath, std::size_t maximumSize)
{
    struct stat status {};
    auto file = openFile(rootFd, relativePath, status);
    return readOpenFile(file.get(), status, relativePath, maximumSize);
}

std::string readOpenFile(int fd, const struct stat& status, std::string_view relativePath, std::size_t maximumSize)
{
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maximumSize)
        fail("The file is too large", relativePath);
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            fail("The file cannot be read whole", relativePath);
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

void visitFiles(int folderFd, const Visitor& visitor, const std::string& prefix)
{
    visitFolder(folderFd, prefix, 0, visitor);
}

}
