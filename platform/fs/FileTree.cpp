#include "platform/fs/FileSystem.h"
#include "platform/fs/CrossDeviceMove.h"

#include "platform/fs/PosixError.h"
#include "platform/fs/OpenFlags.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

FileDescriptor FileSystem::openOrCreateDirectoryAt(int directory, const std::string& name, mode_t mode)
{
    if (auto existing = openAtIfPresent(directory, name, folderOpenFlags))
        return std::move(*existing);
    bool created = true;
    try {
        makeDirectoryAt(directory, name, mode);
    } catch (const PosixError& error) {
        if (error.errorNumber() != EEXIST)
            throw;
        created = false;
    }
    sync(directory);
    auto folder = openAt(directory, name, folderOpenFlags);
    // The umask may have taken bits from the mode; a folder made here has the mode asked for. One a
    // racing creator made is theirs and keeps its own.
    if (created)
        changeMode(folder.get(), mode);
    return folder;
}

FileDescriptor FileSystem::openOrCreateDirectories(const std::filesystem::path& folder, mode_t mode)
{
    auto wanted = folder.lexically_normal();
    if (!wanted.has_filename() && wanted.has_relative_path())
        wanted = wanted.parent_path();
    std::vector<std::string> missing;
    std::filesystem::path existing = wanted;
    while (existing.has_relative_path() && !statusAtIfPresent(AT_FDCWD, existing.native())) {
        missing.push_back(existing.filename().native());
        existing = existing.parent_path();
    }
    auto descriptor = openAt(AT_FDCWD, existing.empty() ? "." : existing.native(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto name = missing.rbegin(); name != missing.rend(); ++name)
        descriptor = openOrCreateDirectoryAt(descriptor.get(), *name, mode);
    return descriptor;
}

std::vector<DirectoryEntry> FileSystem::listDirectory(int fd, std::size_t maximumCount)
{
    // Read straight from the caller's descriptor, from the start as rewinddir would: a duplicate would
    // share its offset all the same, and a directory stream costs a duplicate, a status, two flag calls
    // and a close for each listing, which walks over a package make by the hundred.
    if (invoke(FileCall::readDirectory, {}, [&] { return ::lseek(fd, 0, SEEK_SET); }) < 0) {
        int error = errno;
        throw PosixError(error, "list folder");
    }
    alignas(dirent64) char buffer[16'384];
    std::vector<DirectoryEntry> entries;
    for (;;) {
        auto length = ::getdents64(fd, buffer, sizeof buffer);
        if (length < 0) {
            int error = errno;
            throw PosixError(error, "list folder");
        }
        if (length == 0)
            return entries;
        for (ssize_t offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            entries.push_back({ std::string(name), entry->d_type });
            if (entries.size() > maximumCount)
                return entries;
        }
    }
}

std::filesystem::path FileSystem::makeTemporaryDirectory(const std::filesystem::path& parent, const std::string& prefix)
{
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    char* created = invoke(FileCall::makeDirectory, pattern, [&] { return ::mkdtemp(pattern.data()); });
    if (!created) {
        int error = errno;
        throw PosixError(error, "create folder", parent.string());
    }
    return std::filesystem::path(pattern);
}

void FileSystem::moveNoReplace(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName)
{
    try {
        renameNoReplace(fromDirectory, fromName, toDirectory, toName);
        return;
    } catch (const PosixError& error) {
        if (error.errorNumber() == EXDEV) {
            CrossDeviceMove::prepare(*this, fromDirectory, fromName, toDirectory, toName).complete();
            return;
        }
        if (!isUnsupportedRenameFlagError(error.errorNumber()))
            throw;
    }
    if (statusAt(fromDirectory, fromName).isDirectory()) {
        moveDirectoryOntoPlaceholder(fromDirectory, fromName, toDirectory, toName);
        return;
    }
    // No exclusive rename on this file system: a hard link is exclusive by nature.
    linkAt(fromDirectory, fromName, toDirectory, toName);
    unlinkAt(fromDirectory, fromName);
}

void FileSystem::moveDirectoryOntoPlaceholder(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName)
{
    // Folders cannot be hard-linked. Taking the name with mkdir is as exclusive as a link (EEXIST
    // when anything is there), and rename(2) then replaces only the empty folder made here.
    makeDirectoryAt(toDirectory, toName, 0700);
    auto placeholder = statusAt(toDirectory, toName);
    try {
        renameAt(fromDirectory, fromName, toDirectory, toName);
    } catch (...) {
        // Only while the name still holds our own placeholder; AT_REMOVEDIR refuses a folder that
        // something was put into meanwhile.
        try {
            if (auto current = statusAtIfPresent(toDirectory, toName); current && current->sameIdentity(placeholder))
                unlinkAt(toDirectory, toName, AT_REMOVEDIR);
        } catch (const PosixError&) {
            // The rename's own error is the one to report.
        }
        throw;
    }
}

void FileSystem::removeTreeNoFollow(int directory, const std::string& name)
{
    std::exception_ptr firstError;
    removeEntry(directory, name, firstError);
    if (firstError)
        std::rethrow_exception(firstError);
}

void FileSystem::removeEntry(int directory, const std::string& name, std::exception_ptr& firstError)
{
    try {
        auto entry = statusAtIfPresent(directory, name);
        if (!entry)
            return;
        if (!entry->isDirectory()) {
            unlinkAt(directory, name);
            return;
        }
        auto folder = openAt(directory, name, folderOpenFlags);
        // Whatever was opened must be the folder just inspected, not something swapped in.
        if (!status(folder.get()).sameIdentity(*entry))
            throw PosixError(EAGAIN, "remove folder that changed", name);
        for (const auto& child : listDirectory(folder.get()))
            removeEntry(folder.get(), child.name, firstError);
        unlinkAt(directory, name, AT_REMOVEDIR);
    } catch (const PosixError&) {
        if (!firstError)
            firstError = std::current_exception();
    }
}

}
